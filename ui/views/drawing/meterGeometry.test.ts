import { describe, expect, it } from "vitest";
import { buildZoneTable } from "../../engine/zones";
import { formatStreak } from "../format";
import {
  angleOf,
  barColors,
  barHeight,
  barRow,
  gaugeFigures,
  glowDeviation,
  glowLayers,
  litBarCount,
  polar,
  traceX,
  traceY,
} from "./meterGeometry";

const figuresAt = (threshold: number) => gaugeFigures(buildZoneTable(threshold), threshold);

describe("gauge geometry", () => {
  it("places the fixed figures", () => {
    const start = polar(135, 90);
    const end = polar(405, 90);
    expect([start.x, start.y]).toEqual([expect.closeTo(173.64, 2), expect.closeTo(173.64, 2)]);
    expect([end.x, end.y]).toEqual([expect.closeTo(173.64, 2), expect.closeTo(46.36, 2)]);
    expect(angleOf(0)).toBe(135);
    expect(angleOf(50)).toBe(270);
    expect(angleOf(100)).toBe(405);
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

  it("keeps the limit's label clear of the marker and the track at every limit", () => {
    // The label's box, as wide as the Spanish LÍMITE in the gauge's 8 px mono with its letter
    // spacing (a little more), and as tall as its accented capital.
    const halfWidth = 17;
    const halfHeight = 5;
    const marker = 98 + 2.5 / 2; // the marker's outer end, with its round cap
    for (let threshold = 0; threshold <= 100; threshold++) {
      const f = figuresAt(threshold);
      const turn = (f.limitLabelTurn * Math.PI) / 180;
      const nearest = Math.min(
        ...[-1, 1].flatMap((sx) =>
          [-1, 1].map((sy) => {
            const dx = sx * halfWidth * Math.cos(turn) - sy * halfHeight * Math.sin(turn);
            const dy = sx * halfWidth * Math.sin(turn) + sy * halfHeight * Math.cos(turn);
            return Math.hypot(f.limitLabel.x + dx - 110, f.limitLabel.y + dy - 110);
          }),
        ),
      );
      expect(nearest, `threshold ${threshold}`).toBeGreaterThan(marker);
      // Never upside down.
      expect(Math.abs(f.limitLabelTurn), `threshold ${threshold}`).toBeLessThanOrEqual(90);
    }
    // Level with the page at the top, as at threshold 70.
    expect(figuresAt(70).limitLabelTurn).toBeCloseTo(1.8, 6);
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
    // Room to spare: the widest bars, centred.
    [420, { left: (420 - 418) / 2, barWidth: 12 }],
    [600, { left: 91, barWidth: 12 }],
    // The room shared out: 30 bars and 29 gaps fill the row exactly.
    [358, { left: 0, barWidth: 10 }],
    // Too narrow even for the narrowest bars: they overflow both ends alike.
    [170, { left: -4, barWidth: 4 }],
  ])("a row %i px wide stands its bars at %o", (width, row) => {
    expect(barRow(width)).toEqual(row);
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
  it("plots levels on the plain scale across the width", () => {
    expect([0, 1, 2].map((i) => traceX(i, 3))).toEqual([0, 200, 400]);
    expect(traceX(0, 1)).toBe(400);
    expect([traceY(0), traceY(50), traceY(100)]).toEqual([72, 36, 0]);
    expect(traceY(70)).toBeCloseTo(21.6, 9);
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
});
