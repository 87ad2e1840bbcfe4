import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import "../../i18n";
import { buildZoneTable } from "../../engine/zones";
import {
  EasedValue,
  FadedColor,
  ease,
  easeInOut,
  easeOut,
  mixColor,
  OWN_REDRAW_MS,
  useFadedColor,
} from "./easing";
import { motionValue } from "./motion";
import { LevelGauge } from "../LevelGauge";
import { angleOf } from "./meterGeometry";
import { initialMonitorState, monitorStore } from "../../engine/monitorStore";
import { recordCanvases, type Painted } from "../../testing/canvasRecorder";

describe("easeOut", () => {
  // Points of CSS ease-out, cubic-bezier(0, 0, 0.58, 1), read off a dense sampling of its curve.
  it.each([
    [-1, 0],
    [0, 0],
    [0.25, 0.3781],
    [0.5, 0.6846],
    [0.75, 0.9065],
    [1, 1],
    [2, 1],
  ])("at %f is %f", (t, p) => {
    expect(easeOut(t)).toBeCloseTo(p, 3);
  });
});

describe("easeInOut", () => {
  it("is symmetric about the middle of the step", () => {
    expect(easeInOut(0.5)).toBeCloseTo(0.5, 6);
    for (const t of [0.1, 0.3]) expect(easeInOut(t) + easeInOut(1 - t)).toBeCloseTo(1, 6);
    expect(easeInOut(0.1)).toBeLessThan(0.1); // slow at the start
  });
});

describe("gauge motion", () => {
  it.each<["shake" | "pulse", number, number]>([
    ["shake", 0, 0],
    ["shake", 30, -2], // half way (in time and, easing in and out, in value) from 0 to −4
    ["shake", 60, -4],
    ["shake", 120, 4],
    ["shake", 180, -3],
    ["shake", 240, 3],
    ["shake", 300, 0],
    ["shake", 360, -4], // the next cycle
    ["pulse", 0, 1],
    ["pulse", 500, 1.01],
    ["pulse", 1000, 1.02],
    ["pulse", 1500, 1.01],
    ["pulse", 2000, 1],
  ])("%s at %i ms stands at %f", (motion, ms, value) => {
    expect(motionValue(motion, ms)).toBeCloseTo(value, 6);
  });
});

describe("EasedValue", () => {
  it("moves to a new target over its time and retargets from where it stands", () => {
    const v = new EasedValue(0, 80);
    expect(v.at(100, 1000)).toBe(0); // a change shows from the old value
    expect(v.remaining(1000)).toBe(80);
    expect(v.at(100, 1040)).toBeCloseTo(100 * easeOut(0.5), 6);
    const mid = v.at(100, 1040);
    expect(v.at(0, 1040)).toBeCloseTo(mid, 6); // retargeted mid-way: no jump
    expect(v.at(0, 1120)).toBe(0);
    expect(v.remaining(1120)).toBe(0);
  });
});

describe("colour fades", () => {
  it.each([
    ["#000000", "#ffffff", 0.5, "#808080"],
    ["#0a1f12", "#1f0007", 0, "#0a1f12"],
    ["#0a1f12", "#1f0007", 1, "#1f0007"],
    ["#0a1f12", "#1f0007", 0.25, "#0f170f"], // each channel on its own, rounded
    ["#ff0000", "#0000ff", -0.1, "#ff0000"], // an ease never leaves the two ends here
    // With alpha the colours weigh by their alpha, as CSS mixes them: the faint green pulls less.
    ["#76ff0340", "#ff1744", 0.5, "#e44637a0"],
    ["#ff174400", "#2ecc71", 0.5, "#2ecc7180"], // a transparent end lends no colour
  ])("%s to %s at %f is %s", (from, to, p, want) => {
    expect(mixColor(from, to, p)).toBe(want);
  });

  it("fades over its time with CSS ease, retargets from where it stands, and jumps from or to none", () => {
    const c = new FadedColor(null, 150);
    expect(c.at("#0a1f12", 0)).toBe("#0a1f12"); // nothing before: at once
    expect(c.remaining(0)).toBe(0);
    expect(c.at("#1f0007", 1000)).toBe("#0a1f12");
    expect(c.remaining(1000)).toBe(150);
    expect(c.at("#1f0007", 1075)).toBe(mixColor("#0a1f12", "#1f0007", ease(0.5)));
    const mid = c.at("#1f0007", 1075);
    expect(c.at("#000000", 1075)).toBe(mid); // retargeted mid-way: no jump
    expect(c.at("#000000", 1225)).toBe("#000000");
    expect(c.remaining(1225)).toBe(0);
    expect(c.at(null, 1300)).toBeNull(); // and none at once
  });

  it("steps with the views' redraws while monitoring, by a slower timer otherwise, and then stops", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
    try {
      monitorStore.setState({ ...initialMonitorState(), isActive: true });
      const shown: [number, string | null][] = [];
      function Probe({ target }: { target: string }) {
        shown.push([performance.now(), useFadedColor(target, 150)]);
        return null;
      }
      const { rerender } = render(<Probe target="#0a1f12" />);
      act(() => vi.advanceTimersByTime(100));
      rerender(<Probe target="#1f0007" />);
      const began = performance.now();
      // Monitoring: a new level every 20 ms; the views pass one on per view period.
      for (let i = 1; i <= 12; i++) {
        act(() => {
          vi.advanceTimersByTime(20);
          monitorStore.getState().setLevel(40 + i);
        });
      }
      const steps = shown.filter(([at]) => at > began);
      // Steps only at the views' redraws (a level 20 ms apart is passed on once 29 ms have gone
      // by since the last one: every 40 ms here), none from a timer of its own in between.
      expect(steps.map(([at]) => at - began)).toEqual([20, 60, 100, 140, 180]);
      expect(steps.at(-1)![1]).toBe("#1f0007");
      expect(steps[0]![1]).not.toBe("#0a1f12");

      // Not monitoring: no redraws come from the views, and a timer steps the fade instead.
      act(() => monitorStore.setState({ isActive: false }));
      const from = shown.length;
      rerender(<Probe target="#0a1f12" />);
      for (let i = 0; i < 8; i++) act(() => vi.advanceTimersByTime(OWN_REDRAW_MS));
      const timed = shown.slice(from + 1);
      expect(timed.at(-1)![1]).toBe("#0a1f12");
      expect(timed.length).toBe(Math.ceil(150 / OWN_REDRAW_MS));
      expect(vi.getTimerCount()).toBe(0);
    } finally {
      cleanup();
      vi.useRealTimers();
    }
  });

  it("draws its step with the views' redraw, before the page can paint, not in a later task", async () => {
    // The live figures draw themselves in the store's listeners; a step that React put off to a
    // task of its own came after the frame they were painted in, and painted the window again.
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
    const reactEnv = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
    try {
      monitorStore.setState({ ...initialMonitorState(), isActive: true });
      const shown: (string | null)[] = [];
      function Probe({ target }: { target: string }) {
        shown.push(useFadedColor(target, 150));
        return null;
      }
      const { rerender } = render(<Probe target="#0a1f12" />);
      rerender(<Probe target="#1f0007" />);
      const before = shown.length;
      reactEnv.IS_REACT_ACT_ENVIRONMENT = false;
      vi.advanceTimersByTime(40); // a view period on, short of the step's own timer
      monitorStore.getState().setLevel(50);
      // Only the current task's microtasks run before the engine paints.
      for (let i = 0; i < 5; i++) await Promise.resolve();
      expect(shown.length).toBe(before + 1);
      expect(shown.at(-1)).not.toBe(shown[before - 1]);
    } finally {
      reactEnv.IS_REACT_ACT_ENVIRONMENT = true;
      cleanup();
      vi.useRealTimers();
    }
  });
});

/** The gauge's angle (degrees clockwise from 12 o'clock) of a canvas angle. */
const gaugeDegrees = (rad: number) => (rad * 180) / Math.PI + 90;
const levelArc = (frame: Painted[]) =>
  frame.find((p) => p.kind === "stroke" && typeof p.style !== "string" && p.alpha === 1)!;

describe("gauge motion in the redraws", () => {
  const table = buildZoneTable(70);
  const named = (name: string) => table.find((z) => z.name === name)!;
  let recorderOf: ReturnType<typeof recordCanvases>;
  const transform = (c: HTMLElement) =>
    c.querySelector<SVGSVGElement>(".level-gauge__svg")!.style.transform;
  /** The canvas's own offset of the figure, in units: its transform less the 4-unit margin. */
  const canvasShift = (c: HTMLElement) => {
    const t = levelArc(recorderOf(c.querySelector(".level-gauge__canvas")).last()).transform;
    return [t[0], t[4]! - 4, t[5]! - 4];
  };

  beforeEach(() => {
    monitorStore.setState(initialMonitorState());
    recorderOf = recordCanvases();
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("shakes while too loud with no new level, near the view pace, and stands still otherwise", () => {
    const { container, rerender } = render(
      <LevelGauge level={40} threshold={70} zone={named("LOUD")} />,
    );
    expect(transform(container)).toBe("");
    rerender(<LevelGauge level={95} threshold={70} zone={named("TOO_LOUD")} />);
    act(() => vi.advanceTimersByTime(80)); // past the arc's easing
    const frames = recorderOf(container.querySelector(".level-gauge__canvas")).frames;
    const seen = new Set<string>();
    const drawn = frames.length;
    for (let i = 0; i < 9; i++) {
      seen.add(transform(container));
      // The arc and its marks move with the texts over them.
      const px = Number(/^translateX\((-?[\d.]+)px\)$/.exec(transform(container))![1]);
      expect(Math.abs(px)).toBeLessThanOrEqual(4);
      expect(canvasShift(container)).toEqual([1, expect.closeTo(px, 9), 0]);
      act(() => vi.advanceTimersByTime(42));
    }
    // Nine redraws over a little more than one 0.3 s cycle, each where the shake stands then.
    expect(seen.size).toBeGreaterThan(5);
    expect(frames.length - drawn).toBe(9);
    rerender(<LevelGauge level={40} threshold={70} zone={named("LOUD")} />);
    expect(transform(container)).toBe("");
    expect(canvasShift(container)).toEqual([1, 0, 0]);
  });

  it("pulses about the gauge's centre, and stops its own redraws while the page is hidden", () => {
    monitorStore.setState({ isActive: true });
    const { container } = render(<LevelGauge level={40} threshold={70} zone={named("GOOD")} />);
    act(() => vi.advanceTimersByTime(500)); // about a quarter of the 2 s cycle
    const scale = Number(/^scale\(([\d.]+)\)$/.exec(transform(container))![1]);
    expect(scale).toBeGreaterThan(1.005);
    expect(scale).toBeLessThanOrEqual(1.02);
    // The canvas scales the same about the square's centre (110, 110).
    expect(canvasShift(container)).toEqual(
      [scale, -110 * (scale - 1), -110 * (scale - 1)].map((v) => expect.closeTo(v, 9)),
    );
    const frames = recorderOf(container.querySelector(".level-gauge__canvas")).frames;
    vi.spyOn(document, "hidden", "get").mockReturnValue(true);
    act(() => vi.advanceTimersByTime(42));
    const hiddenAt = frames.length;
    act(() => vi.advanceTimersByTime(1000));
    expect(frames.length).toBe(hiddenAt);
  });
});

describe("level arc motion", () => {
  const zone = buildZoneTable(70).find((z) => z.name === "GOOD")!;
  let recorderOf: ReturnType<typeof recordCanvases>;
  const end = (c: HTMLElement) =>
    gaugeDegrees(levelArc(recorderOf(c.querySelector(".level-gauge__canvas")).last()).path[0]![5]!);

  beforeEach(() => {
    monitorStore.setState(initialMonitorState());
    recorderOf = recordCanvases();
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("eases over 80 ms in its redraws; with no level coming, its own redraws end the motion", () => {
    const { container, rerender } = render(<LevelGauge level={25} threshold={70} zone={zone} />);
    expect(end(container)).toBeCloseTo(angleOf(50), 6);
    // A new level shows from where the arc stands, and the arc then moves towards it.
    rerender(<LevelGauge level={100} threshold={70} zone={zone} />);
    expect(end(container)).toBeCloseTo(angleOf(50), 6);
    act(() => vi.advanceTimersByTime(40));
    // The next level, half way through: the arc stands half way along the easing, and moves on
    // from there to the new level (81 → display 90).
    rerender(<LevelGauge level={81} threshold={70} zone={zone} />);
    const mid = angleOf(50 + 50 * easeOut(0.5));
    expect(end(container)).toBeCloseTo(mid, 6);
    // No level comes after that: redraws of its own, a little over a view period apart (so that
    // they never come between the views' redraws while those flow), carry the arc on and end it
    // where the level is; then they stop.
    const canvas = recorderOf(container.querySelector(".level-gauge__canvas"));
    const before = canvas.frames.length;
    act(() => vi.advanceTimersByTime(OWN_REDRAW_MS - 1));
    expect(end(container)).toBeCloseTo(mid, 6);
    act(() => vi.advanceTimersByTime(1000));
    expect(end(container)).toBeCloseTo(angleOf(90), 6);
    // The 80 ms left of the motion take two or three such redraws, not one per display frame.
    expect(canvas.frames.length - before).toBeGreaterThanOrEqual(2);
    expect(canvas.frames.length - before).toBeLessThanOrEqual(3);
    const drawn = canvas.frames.length;
    act(() => vi.advanceTimersByTime(1000));
    expect(canvas.frames.length).toBe(drawn);
  });
});
