import { describe, expect, it } from "vitest";
import { fakePage } from "../testing/fakePage";
import { FRAME_WATCHDOG_MS, FrameDriver, HIDDEN_FRAME_MS } from "./frameDriver";

function rig(hidden = false) {
  const page = fakePage({ hidden });
  let frames = 0;
  const driver = new FrameDriver(page.deps, () => frames++);
  return {
    ...page,
    driver,
    frames: () => frames,
    timers: page.periods,
    listening: page.listeners,
  };
}

describe("FrameDriver", () => {
  it("calls once per display frame while visible; the watchdog stays quiet while they flow", () => {
    const r = rig();
    r.driver.start();
    expect([r.rafPending(), r.timers()]).toEqual([true, [FRAME_WATCHDOG_MS]]);
    for (let i = 0; i < 60; i++) {
      r.advance(16);
      r.displayFrame();
    }
    expect(r.frames()).toBe(60);
    expect(r.timers()).toEqual([FRAME_WATCHDOG_MS]);
  });

  it("uses the pace timer while hidden and display frames while visible, never both", () => {
    const r = rig(true);
    r.driver.start();
    expect([r.rafPending(), r.timers()]).toEqual([false, [HIDDEN_FRAME_MS]]);
    r.advance(HIDDEN_FRAME_MS * 3);
    expect(r.frames()).toBe(3);

    r.setHidden(false);
    expect([r.rafPending(), r.timers()]).toEqual([true, [FRAME_WATCHDOG_MS]]);
    r.displayFrame();
    expect(r.frames()).toBe(4);

    r.setHidden(true);
    expect([r.rafPending(), r.timers()]).toEqual([false, [HIDDEN_FRAME_MS]]);
  });

  it("takes over with the pace timer when visible frames starve, and gives back once they flow", () => {
    const r = rig();
    r.driver.start();
    r.displayFrame();
    r.advance(FRAME_WATCHDOG_MS); // no display frame for a watchdog period
    expect(r.frames()).toBe(2); // the watchdog read one itself
    expect(r.timers()).toEqual([HIDDEN_FRAME_MS]);
    r.advance(HIDDEN_FRAME_MS * 10);
    expect(r.frames()).toBe(12);

    r.displayFrame(); // a stray frame, long after the last: the timer keeps driving
    expect(r.frames()).toBe(12);
    expect(r.timers()).toEqual([HIDDEN_FRAME_MS]);
    r.advance(16);
    r.displayFrame(); // a second one close behind: display frames drive again
    expect(r.frames()).toBe(13);
    expect(r.timers()).toEqual([FRAME_WATCHDOG_MS]);
  });

  it("stop cancels the frame request and the timer and stops listening", () => {
    const r = rig();
    r.driver.start();
    r.driver.stop();
    expect([r.rafPending(), r.timers(), r.listening()]).toEqual([false, [], 0]);
    r.advance(1000);
    expect(r.frames()).toBe(0);
  });
});
