import { act, cleanup, render } from "@testing-library/react";
import { Profiler } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import "../i18n";
import { initialMonitorState, monitorStore } from "../engine/monitorStore";
import type { Zone } from "../engine/types";
import { buildZoneTable, classifyZone } from "../engine/zones";
import * as zones from "../engine/zones";
import * as geometry from "./drawing/meterGeometry";
import { BarMeter } from "./BarMeter";
import { LevelGauge } from "./LevelGauge";
import { LevelTrace } from "./LevelTrace";
import { recordCanvases, type Painted } from "../testing/canvasRecorder";

// Count how often the per-threshold figures are built, without changing what they return.
vi.mock("./drawing/meterGeometry", async (importOriginal) => {
  const actual = await importOriginal<typeof import("./drawing/meterGeometry")>();
  return {
    ...actual,
    gaugeFigures: vi.fn(actual.gaugeFigures),
    barColors: vi.fn(actual.barColors),
  };
});
vi.mock("../engine/zones", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../engine/zones")>();
  return { ...actual, classifyZone: vi.fn(actual.classifyZone) };
});

const table70 = buildZoneTable(70);
const zone = (name: Zone["name"]) => table70.find((z) => z.name === name)!;

afterEach(cleanup);

beforeEach(() => {
  monitorStore.setState(initialMonitorState());
  vi.mocked(geometry.gaugeFigures).mockClear();
  vi.mocked(geometry.barColors).mockClear();
});

/** The gauge's angle (degrees clockwise from 12 o'clock) of a canvas angle. */
const gaugeDegrees = (rad: number) => (rad * 180) / Math.PI + 90;
/** The level arc of a frame: the one full-strength gradient stroke. */
const levelArc = (frame: Painted[]) =>
  frame.find((p) => p.kind === "stroke" && typeof p.style !== "string" && p.alpha === 1) ?? null;
const arcEnd = (p: Painted) => gaugeDegrees(p.path[0]![5]!);

describe("LevelGauge", () => {
  let recorderOf: ReturnType<typeof recordCanvases>;
  beforeEach(() => {
    recorderOf = recordCanvases();
  });
  afterEach(() => {
    vi.restoreAllMocks();
    vi.useRealTimers();
  });
  const canvasOf = (c: HTMLElement) => c.querySelector(".level-gauge__canvas");

  it.each([
    [0, null],
    [1, 162], // display 10: a tenth of the arc
    [25, 270], // display 50: half of it, up to 9 o'clock
    [100, 405],
  ])("level %i: number and the arc's end at %s°", (level, end) => {
    const { container } = render(<LevelGauge level={level} threshold={70} zone={zone("GOOD")} />);
    expect(container.querySelector(".level-gauge__number")!.textContent).toBe(String(level));
    const arc = levelArc(recorderOf(canvasOf(container)).last());
    if (end === null) expect(arc).toBeNull();
    else {
      expect(arcEnd(arc!)).toBeCloseTo(end, 9);
      expect(gaugeDegrees(arc!.path[0]![4]!)).toBeCloseTo(135, 9);
    }
  });

  it("names the zone from the tables and draws the limit label over the five-band track", () => {
    const { container } = render(<LevelGauge level={90} threshold={70} zone={zone("TOO_LOUD")} />);
    expect(container.querySelector(".level-gauge__zone")!.textContent).toBe("TOO LOUD");
    const label = container.querySelector(".level-gauge__limit")!;
    expect(label.textContent).toBe("LIMIT");
    expect(Number(label.getAttribute("x"))).toBeCloseTo(113.36, 2);
    // Turned along the arc about its own centre.
    expect(label.getAttribute("transform")).toBe("rotate(1.80 113.36 3.05)");
    const track = recorderOf(canvasOf(container))
      .last()
      .filter((p) => p.alpha === 0.12);
    expect(track.map((p) => p.style)).toEqual(table70.map((z) => z.color));
    expect(container.querySelector(".level-gauge__number")!.getAttribute("fill")).toBe(
      zone("TOO_LOUD").color,
    );
  });

  it("shows the streak only while monitoring", () => {
    const { container } = render(<LevelGauge level={40} threshold={70} zone={zone("GOOD")} />);
    const streak = () => container.querySelector(".level-gauge__streak")?.textContent ?? null;
    expect(streak()).toBeNull();
    act(() => monitorStore.setState({ isActive: true, streakSeconds: 59 }));
    expect(streak()).toBe("59s");
    act(() => monitorStore.setState({ streakSeconds: 60 }));
    expect(streak()).toBe("1:00");
    act(() => monitorStore.setState({ isActive: false }));
    expect(streak()).toBeNull();
  });

  it.each<[Zone["name"], boolean, string]>([
    ["TOO_LOUD", false, "level-gauge--shake"],
    ["TOO_LOUD", true, "level-gauge--shake"],
    ["GOOD", true, "level-gauge--pulse"],
    ["GOOD", false, ""],
    ["LOUD", true, ""],
  ])("zone %s, active %s moves as %j", (name, active, cls) => {
    monitorStore.setState({ isActive: active });
    const { container } = render(<LevelGauge level={50} threshold={70} zone={zone(name)} />);
    const root = container.querySelector(".level-gauge")!;
    expect(root.className.replace("level-gauge", "").trim()).toBe(cls);
  });

  it("builds the threshold figures once per threshold and paints only what moved", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
    const { container, rerender } = render(
      <LevelGauge level={10} threshold={70} zone={zone("QUIET")} />,
    );
    for (let level = 11; level < 40; level++) {
      rerender(<LevelGauge level={level} threshold={70} zone={zone("QUIET")} />);
      act(() => vi.advanceTimersByTime(100));
    }
    expect(geometry.gaugeFigures).toHaveBeenCalledTimes(1);
    const frames = recorderOf(canvasOf(container)).frames;
    const drawn = frames.length;
    // 40.2 shows as 40 on the display value of 40 (63): nothing to paint again.
    rerender(<LevelGauge level={40} threshold={70} zone={zone("QUIET")} />);
    act(() => vi.advanceTimersByTime(100));
    const after40 = frames.length;
    rerender(<LevelGauge level={40.2} threshold={70} zone={zone("QUIET")} />);
    act(() => vi.advanceTimersByTime(100));
    expect(frames.length).toBe(after40);
    expect(after40).toBeGreaterThan(drawn);
    rerender(<LevelGauge level={40.2} threshold={50} zone={zone("QUIET")} />);
    expect(geometry.gaugeFigures).toHaveBeenCalledTimes(2);
    expect(frames.length).toBe(after40 + 1);
  });

  it("sizes its canvas by the screen's pixels, with room for the glow around the square", () => {
    vi.stubGlobal("devicePixelRatio", 2);
    try {
      const { container } = render(<LevelGauge level={50} threshold={70} zone={zone("GOOD")} />);
      const canvas = canvasOf(container) as HTMLCanvasElement;
      expect([canvas.width, canvas.height]).toEqual([456, 456]);
      // Two device pixels per unit, the gauge's square 4 units in.
      expect(levelArc(recorderOf(canvas).last())!.transform).toEqual([2, 0, 0, 2, 8, 8]);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("paints nothing while the page is hidden, and catches up when it shows", () => {
    const { container, rerender } = render(
      <LevelGauge level={25} threshold={70} zone={zone("QUIET")} />,
    );
    const frames = recorderOf(canvasOf(container)).frames;
    const drawn = frames.length;
    const hidden = vi.spyOn(document, "hidden", "get").mockReturnValue(true);
    rerender(<LevelGauge level={100} threshold={100} zone={zone("QUIET")} />);
    expect(frames).toHaveLength(drawn);
    hidden.mockReturnValue(false);
    act(() => {
      document.dispatchEvent(new Event("visibilitychange"));
    });
    expect(frames).toHaveLength(drawn + 1);
    expect(arcEnd(levelArc(frames[drawn]!)!)).toBeCloseTo(270, 9); // eases on from 25
    expect(frames[drawn]!.filter((p) => p.alpha === 0.12)).toHaveLength(4); // threshold 100's
  });

  it("follows the store's level without a React render", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
    let commits = 0;
    const { container } = render(
      <Profiler id="gauge" onRender={() => commits++}>
        <LevelGauge />
      </Profiler>,
    );
    const number = () => container.querySelector(".level-gauge__number")!.textContent;
    const before = commits;
    // A level in the same zone (the store starts SILENT, up to 14 at threshold 70).
    act(() => monitorStore.setState({ level: 9 }));
    expect(number()).toBe("9");
    act(() => vi.advanceTimersByTime(100)); // the arc's easing from 0, ended by its own redraws
    expect(arcEnd(levelArc(recorderOf(canvasOf(container)).last())!)).toBeCloseTo(216, 9);
    expect(commits).toBe(before);
    // A new zone is a React render: the name and the colour change.
    act(() => monitorStore.getState().setLevel(90));
    expect(commits).toBeGreaterThan(before);
    expect(container.querySelector(".level-gauge__zone")!.textContent).toBe("TOO LOUD");
  });
});

describe("BarMeter", () => {
  let recorderOf: ReturnType<typeof recordCanvases>;
  beforeEach(() => {
    recorderOf = recordCanvases();
    // The test DOM lays nothing out: give the card the inside of the main window's.
    vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(386);
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(62);
  });
  afterEach(() => vi.restoreAllMocks());
  const framesOf = (c: HTMLElement) => recorderOf(c.querySelector(".bar-meter__canvas")).frames;
  /** The bars of the last frame, left to right: the full-strength fills are the lit ones. */
  const barsOf = (c: HTMLElement) =>
    framesOf(c)
      .at(-1)!
      .filter((p) => p.kind === "fill" && (p.alpha === 1 || p.alpha === 0.3));
  const litColors = (c: HTMLElement) =>
    barsOf(c)
      .filter((p) => p.alpha === 1)
      .map((p) => p.style);
  /** Left, top, right and bottom of a bar's path. */
  const edges = (p: Painted) => {
    const xs = p.path.filter((step) => step[0] !== "arc" && step.length > 1).map((s) => s[1]!);
    const ys = p.path.filter((step) => step[0] !== "arc" && step.length > 1).map((s) => s[2]!);
    return [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)];
  };

  it.each([
    [0, 0],
    [1, 3],
    [25, 15],
    [100, 30],
  ])("level %i lights the first %i bars", (level, lit) => {
    const { container } = render(<BarMeter level={level} />);
    const bars = barsOf(container);
    expect(bars.map((p) => p.alpha)).toEqual(
      Array.from({ length: 30 }, (_, i) => (i < lit ? 1 : 0.3)),
    );
    // Each lit bar has its glow: three wider fills in its colour, laid down just before it.
    const frame = framesOf(container).at(-1)!;
    const glows = frame.filter((p) => p.kind === "fill" && p.alpha < 0.3);
    expect(glows).toHaveLength(3 * lit);
    if (lit > 0) {
      const first = frame.indexOf(bars[0]!);
      expect(frame.slice(first - 3, first).map((p) => p.style)).toEqual(
        Array(3).fill(bars[0]!.style),
      );
    }
  });

  it("stands the bars as the card lays them out and paints them in their zone colour", () => {
    const { container } = render(<BarMeter level={100} />);
    // Limit 70: bars 0–11 silent green, 12–17 quiet cyan, 18–23 good lime, 24–25 loud amber,
    // 26–29 too-loud red.
    expect(litColors(container)).toEqual([
      ...Array<string>(12).fill("#2ecc71"),
      ...Array<string>(6).fill("#00bcd4"),
      ...Array<string>(6).fill("#76ff03"),
      ...Array<string>(2).fill("#ffc107"),
      ...Array<string>(4).fill("#ff1744"),
    ]);
    // 386 px less 12 on each side leave 362: bars of (362 − 58) / 30 px, 2 px apart, standing
    // 8 px above the bottom, edges on whole pixels.
    const bars = barsOf(container).map(edges);
    expect(bars[0]).toEqual([12, 48, 22, 54]);
    expect(bars[29]).toEqual([364, 11, 374, 54]);
    expect(bars[1]![0]! - bars[0]![2]!).toBe(2);
    // The first bar's glow: three rings around it, 5.1, 3 and 1.2 px wide, widest first.
    const frame = framesOf(container).at(-1)!;
    const rings = frame.slice(0, frame.indexOf(barsOf(container)[0]!)).map(edges);
    expect(rings).toEqual(
      [5.1, 3, 1.2].map((s) => [12 - s, 48 - s, 22 + s, 54 + s].map((v) => expect.closeTo(v, 9))),
    );
    act(() => monitorStore.getState().setThreshold(100));
    // At 100 the top zone ends at 100 too: the last bars take the loud amber, none the red.
    expect(litColors(container).at(-1)).toBe("#ffc107");
  });

  it("repaints only when the lit count moves, with colours built once per threshold", () => {
    const { container, rerender } = render(<BarMeter level={0} />);
    vi.mocked(geometry.barColors).mockClear();
    const drawn = framesOf(container).length;
    rerender(<BarMeter level={1} />); // display 10: 3 bars
    rerender(<BarMeter level={1.2} />); // still 3
    expect(framesOf(container)).toHaveLength(drawn + 1);
    for (let level = 0; level <= 100; level += 5) rerender(<BarMeter level={level} />);
    expect(geometry.barColors).not.toHaveBeenCalled();
  });

  it("paints nothing while the page is hidden, and catches up when it shows", () => {
    const { container, rerender } = render(<BarMeter level={25} />);
    const drawn = framesOf(container).length;
    const hidden = vi.spyOn(document, "hidden", "get").mockReturnValue(true);
    rerender(<BarMeter level={100} />);
    expect(framesOf(container)).toHaveLength(drawn);
    hidden.mockReturnValue(false);
    act(() => {
      document.dispatchEvent(new Event("visibilitychange"));
    });
    expect(framesOf(container)).toHaveLength(drawn + 1);
    expect(barsOf(container).filter((p) => p.alpha === 1)).toHaveLength(30);
  });

  it("follows the store's level without a React render", () => {
    let commits = 0;
    const { container } = render(
      <Profiler id="bars" onRender={() => commits++}>
        <BarMeter />
      </Profiler>,
    );
    const before = commits;
    act(() => monitorStore.setState({ level: 25 }));
    expect(barsOf(container).filter((p) => p.alpha === 1)).toHaveLength(15);
    expect(commits).toBe(before);
  });

  it("puts every edge on a whole device pixel at a fractional pixel ratio", () => {
    vi.stubGlobal("devicePixelRatio", 1.25);
    try {
      const { container } = render(<BarMeter level={100} />);
      const canvas = container.querySelector<HTMLCanvasElement>(".bar-meter__canvas")!;
      // 386 × 62 px at 1.25 is 482.5 × 77.5 device pixels, rounded to whole ones.
      expect([canvas.width, canvas.height]).toEqual([483, 78]);
      const [kx, ky] = [483 / 386, 78 / 62];
      for (const bar of barsOf(container)) {
        expect(bar.transform).toEqual([kx, 0, 0, ky, 0, 0]);
        const [x0, y0, x1, y1] = edges(bar);
        for (const device of [x0! * kx, x1! * kx, y0! * ky, y1! * ky])
          expect(device).toBeCloseTo(Math.round(device), 9);
      }
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe("LevelTrace", () => {
  let recorderOf: ReturnType<typeof recordCanvases>;
  beforeEach(() => {
    recorderOf = recordCanvases();
    // The test DOM lays nothing out: give the trace's box the size of the main window's.
    vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(398);
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(78);
  });
  afterEach(() => vi.restoreAllMocks());
  const traceFrame = (c: HTMLElement) => recorderOf(c.querySelector(".level-trace__canvas")).last();
  const strokesOfWidth = (frame: Painted[], width: number) =>
    frame.filter((p) => p.kind === "stroke" && p.width === width);

  it("draws the limit, the coloured segments and the dot of the newest level", () => {
    const history = Array.from({ length: 120 }, (_, i) => (i < 60 ? 10 : 80));
    classifyZone(80); // the store has classified the newest level just before
    const { container } = render(<LevelTrace history={history} threshold={70} />);
    const frame = traceFrame(container);
    // The limit's label lies under the lines: a picture of the box's size, copied first, with
    // the label written right-aligned 3 units above the limit line, in CSS pixels (not stretched
    // like the drawing; the cases of other sizes follow).
    const copied = frame[0]!;
    expect(copied.kind).toBe("image");
    expect(copied.image!.rect).toEqual([0, 0, 398, 78]);
    const [label] = recorderOf(copied.image!.source as HTMLCanvasElement).last();
    expect(label).toMatchObject({
      kind: "text",
      text: {
        value: "LIMIT",
        x: expect.closeTo((396 / 400) * 398, 9),
        y: expect.closeTo(((21.6 - 3) / 72) * 78, 9),
        align: "end",
      },
      alpha: 0.7,
      transform: [1, 0, 0, 1, 0, 0],
    });
    expect(label!.text!.font).toMatch(/^600 8px/);
    // The drawing's 400 × 72 units stretched over the 398 × 78 px box.
    expect(frame[1]!.transform).toEqual([398 / 400, 0, 0, 78 / 72, 0, 0]);
    const limit = frame.find((p) => p.dash.length > 0)!;
    expect(limit.path[0]).toEqual(["moveTo", 0, expect.closeTo(21.6, 9)]);
    // 10 → SILENT, the jump's mean 45 → GOOD, 80 → TOO_LOUD.
    expect(strokesOfWidth(frame, 1.5).map((p) => p.style)).toEqual([
      zone("SILENT").color,
      zone("GOOD").color,
      zone("TOO_LOUD").color,
    ]);
    const [area, dot] = frame.filter((p) => p.kind === "fill");
    expect(dot!.path).toEqual([
      ["arc", 400, expect.closeTo(72 - 0.8 * 72, 9), 3, 0, 2 * Math.PI, 0],
    ]);
    expect(dot!.style).toBe(zone("TOO_LOUD").color);
    expect(area!.style).toMatchObject({
      stops: [
        [0, "rgba(255,23,68,0.25)"],
        [1, "rgba(255,23,68,0.02)"],
      ],
    });
  });

  it.each([
    ["a wide window", 1198, 78, 1],
    ["a screen at scale 2", 398, 78, 2],
  ])("in %s the limit's label keeps its shape", (_, width, height, dpr) => {
    vi.mocked(
      Object.getOwnPropertyDescriptor(HTMLElement.prototype, "clientWidth")!.get!,
    ).mockReturnValue(width);
    vi.stubGlobal("devicePixelRatio", dpr);
    try {
      const { container } = render(<LevelTrace history={[10, 40]} threshold={70} />);
      const copied = traceFrame(container)[0]!;
      const [label] = recorderOf(copied.image!.source as HTMLCanvasElement).last();
      // The same scale on both axes, that of the screen's pixels; the place follows the box.
      expect(label!.transform).toEqual([dpr, 0, 0, dpr, 0, 0]);
      expect(label!.text!.x).toBeCloseTo((396 / 400) * width, 9);
      expect(label!.text!.y).toBeCloseTo(((21.6 - 3) / 72) * height, 9);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("keeps its grid and limit, and asks the classifier once per new history", () => {
    const { container, rerender } = render(<LevelTrace history={[]} threshold={50} />);
    const fills = () => traceFrame(container).filter((p) => p.kind === "fill");
    const grid = () => strokesOfWidth(traceFrame(container), 1).filter((p) => p.dash.length === 0);
    expect(fills().map((p) => p.path)).toEqual([[["arc", 400, 72, 3, 0, 2 * Math.PI, 0]]]);
    expect(grid()).toHaveLength(3);
    const history = [0, 0, 0];
    vi.mocked(zones.classifyZone).mockClear();
    rerender(<LevelTrace history={history} threshold={50} />);
    expect(fills().at(-1)!.style).toBe(zone("SILENT").color);
    rerender(<LevelTrace history={history} threshold={60} />);
    expect(grid()).toHaveLength(3);
    expect(zones.classifyZone).toHaveBeenCalledTimes(1);
    expect(zones.classifyZone).toHaveBeenLastCalledWith(0);
    rerender(<LevelTrace history={[0, 0, 5]} threshold={60} />);
    expect(zones.classifyZone).toHaveBeenCalledTimes(2);
  });

  it("paints nothing while the page is hidden, and catches up when it shows", () => {
    const { container, rerender } = render(<LevelTrace history={[10, 20]} threshold={70} />);
    const frames = recorderOf(container.querySelector(".level-trace__canvas")).frames;
    const drawn = frames.length;
    const hidden = vi.spyOn(document, "hidden", "get").mockReturnValue(true);
    rerender(<LevelTrace history={[10, 20, 90]} threshold={70} />);
    expect(frames).toHaveLength(drawn);
    hidden.mockReturnValue(false);
    act(() => {
      document.dispatchEvent(new Event("visibilitychange"));
    });
    expect(frames).toHaveLength(drawn + 1);
    const dot = frames[drawn]!.filter((p) => p.kind === "fill").at(-1)!;
    expect(dot.path[0]!.slice(1, 3)).toEqual([400, expect.closeTo(72 - 0.9 * 72, 9)]);
  });

  it("follows the store's history without a React render, at the screen's pixels", () => {
    vi.stubGlobal("devicePixelRatio", 2);
    try {
      let commits = 0;
      const { container } = render(
        <Profiler id="trace" onRender={() => commits++}>
          <LevelTrace />
        </Profiler>,
      );
      const canvas = container.querySelector<HTMLCanvasElement>(".level-trace__canvas")!;
      expect([canvas.width, canvas.height]).toEqual([796, 156]);
      const before = commits;
      const frames = recorderOf(canvas).frames.length;
      act(() => monitorStore.getState().setLevel(12));
      expect(recorderOf(canvas).frames).toHaveLength(frames + 1);
      const dot = traceFrame(container)
        .filter((p) => p.kind === "fill")
        .at(-1)!;
      expect(dot.path[0]!.slice(1, 3)).toEqual([400, expect.closeTo(72 - 0.12 * 72, 9)]);
      expect(commits).toBe(before);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe("every figure on a screen of another scale", () => {
  let recorderOf: ReturnType<typeof recordCanvases>;
  /** The resolution queries asked for, each with the listeners on it. */
  let queries: { media: string; listeners: Set<() => void> }[];
  beforeEach(() => {
    recorderOf = recordCanvases();
    vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(386);
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(62);
    queries = [];
    vi.stubGlobal("matchMedia", (media: string) => {
      const listeners = new Set<() => void>();
      queries.push({ media, listeners });
      return {
        media,
        addEventListener: (_: string, l: () => void) => listeners.add(l),
        removeEventListener: (_: string, l: () => void) => listeners.delete(l),
      };
    });
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });
  /** The window moves to a screen of ratio `r`: the query of the old ratio stops matching. */
  const moveTo = (r: number) => {
    const old = queries.filter((q) => q.listeners.size > 0);
    vi.stubGlobal("devicePixelRatio", r);
    act(() => old.forEach((q) => [...q.listeners].forEach((l) => l())));
  };

  it.each([
    [
      "gauge",
      <LevelGauge level={40} threshold={70} zone={zone("GOOD")} />,
      ".level-gauge__canvas",
      228,
    ],
    ["bars", <BarMeter level={40} />, ".bar-meter__canvas", 386],
    ["trace", <LevelTrace history={[10, 40]} threshold={70} />, ".level-trace__canvas", 386],
  ])(
    "%s: drawn again at the new ratio, and no longer watching once gone",
    (_, figure, selector, width) => {
      const { container, unmount } = render(figure);
      const canvas = container.querySelector<HTMLCanvasElement>(selector)!;
      expect(canvas.width).toBe(width);
      const drawn = recorderOf(canvas).frames.length;
      moveTo(2);
      expect(canvas.width).toBe(2 * width);
      expect(recorderOf(canvas).frames).toHaveLength(drawn + 1);
      // Now watching the new ratio, for the move after this one.
      expect(queries.filter((q) => q.listeners.size > 0).map((q) => q.media)).toEqual([
        "(resolution: 2dppx)",
      ]);
      unmount();
      expect(queries.every((q) => q.listeners.size === 0)).toBe(true);
    },
  );
});
