import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import "../i18n";
import { initialMonitorState, monitorStore } from "../engine/monitorStore";
import type { Zone } from "../engine/types";
import { buildZoneTable, classifyZone } from "../engine/zones";
import * as zones from "../engine/zones";
import * as geometry from "./meterGeometry";
import { BarMeter } from "./BarMeter";
import { LevelGauge } from "./LevelGauge";
import { LevelTrace } from "./LevelTrace";

// Count how often the per-threshold figures are built, without changing what they return.
vi.mock("./meterGeometry", async (importOriginal) => {
  const actual = await importOriginal<typeof import("./meterGeometry")>();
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

// The DOM may hand back hex or rgb(); compare in rgb.
function rgb(c: string): string {
  if (!c.startsWith("#")) return c.replace(/\s/g, "");
  const n = parseInt(c.slice(1, 7), 16);
  return `rgb(${n >> 16},${(n >> 8) & 255},${n & 255})`;
}
const colorOf = (el: Element) => rgb((el as HTMLElement).style.backgroundColor);

afterEach(cleanup);

beforeEach(() => {
  monitorStore.setState(initialMonitorState());
  vi.mocked(geometry.gaugeFigures).mockClear();
  vi.mocked(geometry.barColors).mockClear();
});

describe("LevelGauge", () => {
  const arc = (c: HTMLElement) => c.querySelector<SVGPathElement>('[data-layer="level"]');

  it.each([
    [0, null],
    [1, geometry.ARC_LENGTH * 0.9],
    [25, geometry.ARC_LENGTH * 0.5],
    [100, 0],
  ])("level %i: number and arc offset", (level, offset) => {
    const { container } = render(<LevelGauge level={level} threshold={70} zone={zone("GOOD")} />);
    expect(container.querySelector(".level-gauge__number")!.textContent).toBe(String(level));
    if (offset === null) expect(arc(container)).toBeNull();
    else expect(parseFloat(arc(container)!.style.strokeDashoffset)).toBeCloseTo(offset, 6);
  });

  it("names the zone from the tables and draws the limit label", () => {
    const { container } = render(<LevelGauge level={90} threshold={70} zone={zone("TOO_LOUD")} />);
    expect(container.querySelector(".level-gauge__zone")!.textContent).toBe("TOO LOUD");
    const label = container.querySelector(".level-gauge__limit")!;
    expect(label.textContent).toBe("LIMIT");
    expect(Number(label.getAttribute("x"))).toBeCloseTo(113.36, 2);
    expect(container.querySelectorAll('[data-layer="track"] path')).toHaveLength(5);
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

  it("gives each instance its own gradient and glow", () => {
    const { container } = render(
      <>
        <LevelGauge level={50} threshold={70} zone={zone("GOOD")} />
        <LevelGauge level={50} threshold={40} zone={zone("GOOD")} />
      </>,
    );
    const arcs = [...container.querySelectorAll('[data-layer="level"]')];
    const refs = arcs.map((a) => a.getAttribute("stroke")!.slice(5, -1));
    expect(new Set(refs).size).toBe(2);
    for (const id of refs) expect(container.querySelector(`linearGradient#${id}`)).not.toBeNull();
    // Each glow is painted with its own gauge's gradient, not the other's.
    const glows = [...container.querySelectorAll('[data-layer="glow"]')];
    expect(glows.map((g) => g.getAttribute("stroke"))).toEqual(
      arcs.map((a) => a.getAttribute("stroke")),
    );
  });

  it("builds the threshold figures once per threshold and the glow by the fill", () => {
    const { container, rerender } = render(
      <LevelGauge level={10} threshold={70} zone={zone("QUIET")} />,
    );
    for (let level = 11; level < 60; level++)
      rerender(<LevelGauge level={level} threshold={70} zone={zone("QUIET")} />);
    expect(geometry.gaugeFigures).toHaveBeenCalledTimes(1);
    // Level 59 → display 77 → a glow of deviation 5: its widest layer reaches 2.6 × 5 past
    // each edge, and every layer follows the arc's dash.
    const layers = [...container.querySelectorAll<SVGPathElement>('[data-layer="glow"] path')];
    expect(Number(layers[0]!.getAttribute("stroke-width"))).toBeCloseTo(14 + 2 * 2.6 * 5, 6);
    const offset = arc(container)!.style.strokeDashoffset;
    for (const layer of layers) expect(layer.style.strokeDashoffset).toBe(offset);
    rerender(<LevelGauge level={59} threshold={50} zone={zone("QUIET")} />);
    expect(geometry.gaugeFigures).toHaveBeenCalledTimes(2);
  });
});

describe("BarMeter", () => {
  const bars = (c: HTMLElement) => [...c.querySelectorAll(".bar-meter__bar")];

  it.each([
    [0, 0],
    [1, 3],
    [25, 15],
    [100, 30],
  ])("level %i lights the first %i bars", (level, lit) => {
    const { container } = render(<BarMeter level={level} />);
    const litFlags = bars(container).map((b) => b.hasAttribute("data-lit"));
    expect(litFlags).toEqual(Array.from({ length: 30 }, (_, i) => i < lit));
  });

  it("paints lit bars in their zone colour and follows the store's threshold", () => {
    const { container } = render(<BarMeter level={100} />);
    // Limit 70: bars 0–11 silent green, 12–17 quiet cyan, 18–23 good lime, 24–25 loud amber,
    // 26–29 too-loud red.
    const expected = [
      ...Array<string>(12).fill("#2ecc71"),
      ...Array<string>(6).fill("#00bcd4"),
      ...Array<string>(6).fill("#76ff03"),
      ...Array<string>(2).fill("#ffc107"),
      ...Array<string>(4).fill("#ff1744"),
    ];
    expect(bars(container).map(colorOf)).toEqual(expected.map(rgb));
    expect(parseFloat((bars(container)[29] as HTMLElement).style.height)).toBeCloseTo(42.73, 2);
    act(() => monitorStore.getState().setThreshold(100));
    // At 100 the top zone ends at 100 too: the last bars take the loud amber, none the red.
    expect(colorOf(bars(container)[29]!)).toBe(rgb("#ffc107"));
  });

  it("builds colours once per threshold, not per level", () => {
    const { rerender } = render(<BarMeter level={0} />);
    vi.mocked(geometry.barColors).mockClear();
    for (let level = 0; level <= 100; level += 5) rerender(<BarMeter level={level} />);
    expect(geometry.barColors).not.toHaveBeenCalled();
  });
});

describe("LevelTrace", () => {
  it("draws the limit, the coloured segments and the dot of the newest level", () => {
    const history = Array.from({ length: 120 }, (_, i) => (i < 60 ? 10 : 80));
    classifyZone(80); // the store has classified the newest level just before
    const { container } = render(<LevelTrace history={history} threshold={70} />);
    const limit = container.querySelector('[data-layer="limit"]')!;
    expect(Number(limit.getAttribute("y1"))).toBeCloseTo(21.6, 6);
    expect(container.querySelector(".level-trace__limit")!.getAttribute("y")).toBe(
      String(21.6 - 3),
    );
    const strokes = [...container.querySelectorAll('[data-layer="segments"] path')].map((p) =>
      p.getAttribute("stroke"),
    );
    // 10 → SILENT, the jump's mean 45 → GOOD, 80 → TOO_LOUD.
    expect(strokes).toEqual([zone("SILENT").color, zone("GOOD").color, zone("TOO_LOUD").color]);
    const dot = container.querySelector('[data-layer="dot"]')!;
    expect(dot.getAttribute("cx")).toBe("400");
    expect(Number(dot.getAttribute("cy"))).toBeCloseTo(72 - 0.8 * 72, 6);
    expect(dot.getAttribute("fill")).toBe(zone("TOO_LOUD").color);
    expect(container.querySelector('[data-layer="area"]')).not.toBeNull();
  });

  it("keeps its grid and limit, and asks the classifier once per new history", () => {
    const { container, rerender } = render(<LevelTrace history={[]} threshold={50} />);
    expect(container.querySelector('[data-layer="area"]')).toBeNull();
    const dot = container.querySelector('[data-layer="dot"]')!;
    expect([dot.getAttribute("cx"), dot.getAttribute("cy")]).toEqual(["400", "72"]);
    expect(container.querySelectorAll('[data-layer="grid"] line')).toHaveLength(3);
    const history = [0, 0, 0];
    vi.mocked(zones.classifyZone).mockClear();
    rerender(<LevelTrace history={history} threshold={50} />);
    expect(container.querySelector('[data-layer="dot"]')!.getAttribute("fill")).toBe(
      zone("SILENT").color,
    );
    rerender(<LevelTrace history={history} threshold={60} />);
    expect(container.querySelectorAll('[data-layer="grid"] line')).toHaveLength(3);
    expect(zones.classifyZone).toHaveBeenCalledTimes(1);
    expect(zones.classifyZone).toHaveBeenLastCalledWith(0);
    rerender(<LevelTrace history={[0, 0, 5]} threshold={60} />);
    expect(zones.classifyZone).toHaveBeenCalledTimes(2);
  });
});
