import { describe, expect, it } from "vitest";
import { buildZoneTable } from "../engine/zones";
import { formatClock, formatStreak } from "./format";
import {
  ARC_LENGTH,
  FULL_ARC_PATH,
  angleOf,
  arcPath,
  barColors,
  barHeight,
  gaugeFigures,
  glowDeviation,
  glowLayers,
  levelDashOffset,
  litBarCount,
  polar,
  traceFigures,
  traceY,
} from "./meterGeometry";

const figuresAt = (threshold: number) => gaugeFigures(buildZoneTable(threshold), threshold);

describe("gauge geometry", () => {
  it("places the fixed figures", () => {
    expect(ARC_LENGTH).toBeCloseTo(424.115, 3);
    const start = polar(135, 90);
    const end = polar(405, 90);
    expect([start.x, start.y]).toEqual([expect.closeTo(173.64, 2), expect.closeTo(173.64, 2)]);
    expect([end.x, end.y]).toEqual([expect.closeTo(173.64, 2), expect.closeTo(46.36, 2)]);
    expect(FULL_ARC_PATH).toBe("M 173.64 173.64 A 90 90 0 1 1 173.64 46.36");
    expect(arcPath(135, 234.9)).toContain(" 0 0 1 ");
  });

  it("draws the worked example at threshold 70", () => {
    const f = figuresAt(70);
    expect(f.bands.map((b) => b.endAngle)).toEqual(
      [234.9, 294.3, 342.9, 361.8, 405].map((a) => expect.closeTo(a, 6)),
    );
    expect(f.bands.map((b) => b.startAngle)).toEqual(
      [135, 234.9, 294.3, 342.9, 361.8].map((a) => expect.closeTo(a, 6)),
    );
    expect(f.bands.map((b) => b.roundCap)).toEqual([true, false, false, false, false]);
    expect(f.stops.map((s) => s.offset)).toEqual([37, 59, 77, 84, 100]);
    expect(f.stops.map((s) => s.color)).toEqual(buildZoneTable(70).map((z) => z.color));
    expect(f.limitAngle).toBeCloseTo(361.8, 6);
    expect(f.limitLabel.x).toBeCloseTo(113.36, 2);
    expect(f.limitLabel.y).toBeCloseTo(3.05, 2);
    // Four ticks, just inside the track, at the ends of all zones but the last.
    expect(f.ticks).toHaveLength(4);
    const tick = polar(361.8, 81);
    expect(f.ticks[3]!.x1).toBeCloseTo(tick.x, 6);
    expect(f.ticks[3]!.y1).toBeCloseTo(tick.y, 6);
  });

  it("skips the empty TOO_LOUD band at threshold 100 and puts the limit at the arc's end", () => {
    const f = figuresAt(100);
    expect(f.bands).toHaveLength(4);
    expect(f.bands[3]!.endAngle).toBe(405);
    expect(f.limitAngle).toBe(405);
    const end = polar(405, 81);
    expect(f.ticks[3]!.x1).toBeCloseTo(end.x, 6);
    expect(f.ticks[3]!.y1).toBeCloseTo(end.y, 6);
  });

  it("keeps the bounds of 20 below it, but the marker follows the threshold", () => {
    const at10 = figuresAt(10);
    expect(at10.bands).toEqual(figuresAt(20).bands);
    expect(at10.limitAngle).toBeCloseTo(221.4, 6);
  });

  it.each([
    [0, 2],
    [41, 2],
    [42, 3],
    [58, 3],
    [59, 4],
    [74, 4],
    [75, 5],
    [91, 5],
    [92, 6],
    [100, 6],
  ])("blurs a display value of %i with deviation %i", (d, g) => {
    expect(glowDeviation(d)).toBe(g);
  });

  it.each([2, 4, 6])("stacks glow layers that fade like a blur of deviation %i", (g) => {
    const d = { 2: 30, 4: 60, 6: 100 }[g]!;
    const layers = glowLayers(d);
    // Widest first, so narrower (stronger) layers are drawn over it.
    expect(layers.map((l) => l.width)).toEqual(
      [...layers.map((l) => l.width)].sort((a, b) => b - a),
    );
    // Strength x px past the stroke's edge: a blur seen under the sharp stroke gives the upper
    // tail of the normal distribution; the stacked layers that reach x give 1 − Π(1 − α).
    const tail = (t: number) => 0.5 * erfc(t / Math.SQRT2);
    for (let x = 0.1; x < 3.5 * g; x += 0.25) {
      const reaching = layers.filter((l) => (l.width - 14) / 2 > x);
      const stacked = 1 - reaching.reduce((p, l) => p * (1 - l.opacity), 1);
      expect(Math.abs(stacked - tail(x / g))).toBeLessThan(0.1);
    }
  });

  it("shows exactly the first d percent of the arc", () => {
    expect(ARC_LENGTH - levelDashOffset(10)).toBeCloseTo(42.41, 2);
    expect(levelDashOffset(50)).toBeCloseTo(ARC_LENGTH / 2, 9);
    expect(levelDashOffset(100)).toBe(0);
    expect(angleOf(50)).toBe(270);
  });
});

/** Complementary error function (Abramowitz and Stegun 7.1.26, error below 1.5e-7). */
function erfc(x: number): number {
  const t = 1 / (1 + 0.3275911 * Math.abs(x));
  const y =
    t *
    (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429))));
  const r = y * Math.exp(-x * x);
  return x >= 0 ? r : 2 - r;
}

describe("bar meter geometry", () => {
  it("colours the bars by zone at threshold 70", () => {
    const [silent, quiet, good, loud, tooLoud] = buildZoneTable(70).map((z) => z.color);
    const expected = [
      ...Array(12).fill(silent),
      ...Array(6).fill(quiet),
      ...Array(6).fill(good),
      ...Array(2).fill(loud),
      ...Array(4).fill(tooLoud),
    ];
    expect(barColors(buildZoneTable(70))).toEqual(expected);
  });

  it("grows from 6 px to 42.73 px", () => {
    expect(barHeight(0)).toBe(6);
    expect(barHeight(29)).toBeCloseTo(42.73, 2);
  });

  it.each([
    [0, 0],
    [9, 2],
    [10, 3], // level 1
    [50, 15], // bars 0..14
    [99, 29],
    [100, 30],
  ])("display value %i lights %i bars", (d, lit) => {
    expect(litBarCount(d)).toBe(lit);
  });
});

describe("trace geometry", () => {
  const table = buildZoneTable(70);

  it("plots levels on the plain scale across the width", () => {
    const f = traceFigures([0, 50, 100], table);
    expect(f.points).toBe("0,72 200,36 400,0");
    expect(f.area).toBe("0,72 200,36 400,0 400,72 0,72");
    expect(f.last).toEqual({ x: 400, y: 0 });
    expect(traceY(70)).toBeCloseTo(21.6, 9);
  });

  it("colours each segment by the mean of its two levels", () => {
    // Means: 14 (SILENT), 14.5 (QUIET, above 14), 60 (GOOD), 70.5 (TOO_LOUD past LOUD's 70).
    const f = traceFigures([14, 14, 15, 60, 60, 81], table);
    const count = (d: string) => (d.match(/M/g) ?? []).length;
    expect(f.segments.map(count)).toEqual([1, 1, 2, 0, 1]);
    expect(f.segments[0]).toBe("M0 61.92L80 61.92");
  });

  it("puts the dot at the bottom right with no history", () => {
    const f = traceFigures([], table);
    expect(f.last).toEqual({ x: 400, y: 72 });
    expect(f.area).toBe("");
    expect(traceFigures([30], table).area).toBe("");
  });
});

describe("time texts", () => {
  it.each([
    [0, "0s"],
    [59, "59s"],
    [60, "1:00"],
    [65, "1:05"],
    [720, "12:00"],
    [3600, "60:00"],
  ])("streak %i reads %s", (s, text) => {
    expect(formatStreak(s)).toBe(text);
  });

  it.each([
    [0, "00:00"],
    [599, "09:59"],
    [6000, "100:00"],
    [7425, "123:45"],
  ])("clock %i reads %s", (s, text) => {
    expect(formatClock(s)).toBe(text);
  });
});
