import { act, cleanup, render } from "@testing-library/react";
import { createElement } from "react";
import { describe, expect, it } from "vitest";
import { createMonitorStore, monitorStore } from "../engine/monitorStore";
import { createViewGate, useMonitor, VIEW_FRAME_MS } from "./useMonitor";

// A gate on a fresh store with a fake clock and a fake page, and a record of what views hear.
function gated() {
  let clock = 1000;
  let hidden = false;
  let onVisibility = () => {};
  const store = createMonitorStore({
    now: () => clock,
    playAlertOn: () => {},
    playAlertOff: () => {},
    playMilestoneChime: () => {},
  });
  const view = createViewGate(store, {
    now: () => clock,
    isHidden: () => hidden,
    onVisibilityChange: (fn) => (onVisibility = fn),
  });
  const heard: number[] = [];
  view.subscribe((s) => heard.push(s.level));
  return {
    store,
    heard,
    advance: (ms: number) => (clock += ms),
    setHidden: (h: boolean) => {
      hidden = h;
      onVisibility();
    },
  };
}

const FRAME_60HZ = 1000 / 60;

describe("the views' gate", () => {
  it("passes every second frame of a 60 Hz display while monitoring, every frame otherwise", () => {
    for (const [active, paused, expected] of [
      [true, false, [2, 4, 6]],
      [false, false, [1, 2, 3, 4, 5, 6]],
      [true, true, [1, 2, 3, 4, 5, 6]],
    ] as const) {
      const g = gated();
      g.store.setState({ isActive: active, isPaused: paused });
      g.heard.length = 0;
      for (let level = 1; level <= 6; level++) {
        g.advance(FRAME_60HZ);
        g.store.getState().setLevel(level);
      }
      // Frames at 16.7, 33.3, 50 … ms after the last drawn change: the first comes too early.
      expect({ active, paused, heard: g.heard }).toEqual({ active, paused, heard: expected });
    }
  });

  it("passes every frame that comes a view period apart, as the hidden-page timer paces them", () => {
    const g = gated();
    g.store.setState({ isActive: true });
    g.heard.length = 0;
    for (let level = 1; level <= 4; level++) {
      g.advance(VIEW_FRAME_MS);
      g.store.getState().setLevel(level);
    }
    expect(g.heard).toEqual([1, 2, 3, 4]);
  });

  it("draws at once any change that is more than a new frame, and pause drops the level at once", () => {
    const g = gated();
    g.store.setState({ isActive: true });
    g.advance(VIEW_FRAME_MS);
    g.store.getState().setLevel(40); // drawn: a period has passed
    g.heard.length = 0;
    g.advance(FRAME_60HZ);
    g.store.getState().setLevel(50); // too early: waits
    g.store.getState().incrementSessionTime(); // a second tick: drawn with the waiting level
    g.store.getState().setPaused(true);
    g.store.getState().setLevel(0);
    expect(g.heard).toEqual([50, 50, 0]);
  });

  it("tells views nothing while hidden, and once with the latest record when shown", () => {
    const g = gated();
    g.store.setState({ isActive: true });
    g.heard.length = 0;
    g.setHidden(true);
    for (let level = 1; level <= 5; level++) {
      g.advance(VIEW_FRAME_MS);
      g.store.getState().setLevel(level);
    }
    expect(g.heard).toEqual([]);
    g.setHidden(false);
    expect(g.heard).toEqual([5]);
  });
});

describe("useMonitor", () => {
  it("redraws a view from the page's store while visible, not while hidden", () => {
    let hidden = false;
    Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
    let renders = 0;
    function Level() {
      renders++;
      return createElement("span", null, String(useMonitor((s) => s.level)));
    }
    let storeUpdates = 0;
    const unsubscribe = monitorStore.subscribe(() => storeUpdates++);
    try {
      const { container } = render(createElement(Level));
      act(() => monitorStore.getState().setLevel(10));
      expect([renders, container.textContent]).toEqual([2, "10"]);

      hidden = true;
      act(() => {
        document.dispatchEvent(new Event("visibilitychange"));
        monitorStore.getState().setLevel(20);
        monitorStore.getState().setLevel(30);
      });
      expect([renders, container.textContent]).toEqual([2, "10"]);
      expect(storeUpdates).toBe(3); // the store's own subscribers still hear every update

      hidden = false;
      act(() => document.dispatchEvent(new Event("visibilitychange")));
      expect([renders, container.textContent]).toEqual([3, "30"]);
    } finally {
      unsubscribe();
      cleanup();
      delete (document as { hidden?: boolean }).hidden;
    }
  });
});
