import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import "../i18n";
import { initialMonitorState, monitorStore } from "../engine/monitorStore";
import { BreathingExercise } from "./BreathingExercise";
import { RING_CIRCUMFERENCE } from "./breathingPace";
import { CooldownBreathing, LiveVocalRest } from "./LiveWellness";
import { VocalRestBanner } from "./VocalRestBanner";

// Display frames and the wall clock under the test's control.
let now = 0;
let frames = new Map<number, FrameRequestCallback>();
let nextId = 1;
function frameAt(ms: number) {
  now = ms;
  const pending = [...frames.values()];
  frames = new Map();
  act(() => pending.forEach((cb) => cb(ms)));
}

beforeEach(() => {
  now = 0;
  frames = new Map();
  vi.spyOn(Date, "now").mockImplementation(() => now);
  vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => {
    frames.set(nextId, cb);
    return nextId++;
  });
  vi.stubGlobal("cancelAnimationFrame", (id: number) => frames.delete(id));
  monitorStore.setState(initialMonitorState());
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const phase = () => document.querySelector(".breathing__phase")!.textContent;
const scale = () =>
  parseFloat(
    /scale\(([^)]+)\)/.exec(
      (document.querySelector(".breathing__disc") as HTMLElement).style.transform,
    )![1]!,
  );
const ring = () =>
  parseFloat(
    document
      .querySelector(".breathing__ring circle:last-child")!
      .getAttribute("stroke-dashoffset")!,
  );
const counter = () => document.querySelector(".breathing__count")?.textContent ?? null;

describe("BreathingExercise", () => {
  it("paces in and out from the wall clock", () => {
    render(<BreathingExercise />);
    expect([phase(), scale(), ring()]).toEqual(["Breathe in", 0.5, RING_CIRCUMFERENCE]);
    frameAt(2000);
    expect([phase(), scale()]).toEqual(["Breathe in", 0.75]);
    expect(ring()).toBeCloseTo(RING_CIRCUMFERENCE / 2, 9);
    frameAt(3999);
    expect(phase()).toBe("Breathe in");
    expect(scale()).toBeCloseTo(0.99988, 5);
    frameAt(4000);
    expect([phase(), scale(), ring()]).toEqual(["Breathe out", 1, 0]);
    frameAt(6000);
    expect([phase(), scale()]).toEqual(["Breathe out", 0.75]);
    frameAt(8000);
    expect([phase(), scale(), ring()]).toEqual(["Breathe in", 0.5, RING_CIRCUMFERENCE]);
  });

  it("follows elapsed time, so a late frame does not shift later phases", () => {
    render(<BreathingExercise />);
    frameAt(100);
    frameAt(5900); // a long stall
    expect(phase()).toBe("Breathe out");
    expect(scale()).toBeCloseTo(1 - 0.5 * (1900 / 4000), 9);
  });

  it("counts 3, 2, 1 and completes once at 24 000 ms", () => {
    const onComplete = vi.fn();
    render(<BreathingExercise cycles={3} onComplete={onComplete} />);
    const seen: [number, string | null][] = [];
    for (const t of [0, 7999, 8000, 15999, 16000, 23999]) {
      frameAt(t);
      seen.push([t, counter()]);
    }
    expect(seen).toEqual([
      [0, "3 breaths left"],
      [7999, "3 breaths left"],
      [8000, "2 breaths left"],
      [15999, "2 breaths left"],
      [16000, "1 breath left"],
      [23999, "1 breath left"],
    ]);
    expect(onComplete).not.toHaveBeenCalled();
    frameAt(24000);
    expect(onComplete).toHaveBeenCalledTimes(1);
    expect(frames.size).toBe(0); // stops asking for frames
    frameAt(40000);
    expect(onComplete).toHaveBeenCalledTimes(1);
  });

  it("completes on the first frame at or after the end, even after a stall", () => {
    const onComplete = vi.fn();
    render(<BreathingExercise cycles={1} onComplete={onComplete} />);
    frameAt(30000);
    expect(onComplete).toHaveBeenCalledTimes(1);
  });

  it("with 0 cycles shows no counter and never completes", () => {
    const onComplete = vi.fn();
    render(<BreathingExercise cycles={0} onComplete={onComplete} />);
    for (let t = 0; t <= 100000; t += 4000) frameAt(t);
    expect(counter()).toBeNull();
    expect(onComplete).not.toHaveBeenCalled();
    expect(frames.size).toBe(1);
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("skips at once without completing, and stops its frames when removed", () => {
    const onComplete = vi.fn();
    const onSkip = vi.fn();
    const { unmount } = render(
      <BreathingExercise cycles={3} onComplete={onComplete} onSkip={onSkip} />,
    );
    frameAt(5000);
    fireEvent.click(screen.getByRole("button", { name: "Skip" }));
    expect(onSkip).toHaveBeenCalledTimes(1);
    expect(onComplete).not.toHaveBeenCalled();
    unmount();
    expect(frames.size).toBe(0);
  });
});

describe("VocalRestBanner", () => {
  it("shows the reminder and calls its dismiss action", () => {
    const onDismiss = vi.fn();
    render(<VocalRestBanner onDismiss={onDismiss} />);
    expect(screen.getByText("Vocal Rest")).toBeTruthy();
    expect(screen.getByText("Take 30 seconds — relax your throat, breathe slowly")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Got it" }));
    expect(onDismiss).toHaveBeenCalledTimes(1);
  });

  it("is shown while monitoring with the flag set, and dismissing clears the flag", () => {
    monitorStore.setState({ showMicroRest: true });
    render(<LiveVocalRest />);
    expect(screen.queryByText("Vocal Rest")).toBeNull();
    act(() => monitorStore.setState({ isActive: true }));
    fireEvent.click(screen.getByRole("button", { name: "Got it" }));
    expect(monitorStore.getState().showMicroRest).toBe(false);
    expect(screen.queryByText("Vocal Rest")).toBeNull();
  });
});

describe("cooldown breathing", () => {
  it("runs while a cooldown lasts and starts again at Breathe in each time", () => {
    render(<CooldownBreathing />);
    expect(document.querySelector(".breathing")).toBeNull();
    now = 5000;
    act(() => monitorStore.setState({ isActive: true, isCoolingDown: true }));
    frameAt(5100);
    expect(phase()).toBe("Breathe in"); // paced from 5000 ms, when it appeared
    frameAt(9500);
    expect(phase()).toBe("Breathe out");
    expect(counter()).toBeNull();
    act(() => monitorStore.setState({ isCoolingDown: false }));
    expect(document.querySelector(".breathing")).toBeNull();
    act(() => monitorStore.setState({ isCoolingDown: true }));
    expect(phase()).toBe("Breathe in");
  });
});
