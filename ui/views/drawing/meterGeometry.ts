// Geometry of the three level meters, kept free of rendering so the numbers can be checked on
// their own. Everything here that depends only on the threshold is computed by the views once
// per threshold; the per-frame helpers allocate nothing.

import { displayLevel } from "../../engine/loudness";
import type { ZoneTable } from "../../engine/types";

// ---- Gauge ---------------------------------------------------------------------------------

export const GAUGE_SIZE = 220;
export const GAUGE_CENTER = 110;
export const GAUGE_RADIUS = 90;
export const GAUGE_STROKE = 14;
export const GAUGE_START_ANGLE = 135;
export const GAUGE_SWEEP = 270;

/** Clockwise from 12 o'clock, for a display value 0..100. */
export function angleOf(displayValue: number): number {
  return GAUGE_START_ANGLE + (displayValue / 100) * GAUGE_SWEEP;
}

export interface Point {
  x: number;
  y: number;
}

export function polar(angleDeg: number, radius: number): Point {
  const rad = ((angleDeg - 90) * Math.PI) / 180;
  return {
    x: GAUGE_CENTER + radius * Math.cos(rad),
    y: GAUGE_CENTER + radius * Math.sin(rad),
  };
}

/** Corners of the full arc's bounding box: the level gradient runs from top-left to bottom-right. */
export const ARC_GRADIENT_VECTOR = { x1: 20, y1: 20, x2: polar(45, GAUGE_RADIUS).x, y2: 200 };

export interface ZoneBand {
  color: string;
  startAngle: number;
  endAngle: number;
  roundCap: boolean;
}

export interface Segment {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
}

export interface GradientStop {
  /** Percent along the gradient vector. */
  offset: number;
  color: string;
}

export interface GaugeFigures {
  bands: ZoneBand[];
  ticks: Segment[];
  stops: GradientStop[];
  limitAngle: number;
  limitLine: Segment;
  limitLabel: Point;
  /** Degrees the label is turned about its centre: along the arc, never upside down. */
  limitLabelTurn: number;
}

const MIN_BAND_SWEEP = 0.5;

function radial(angle: number, r0: number, r1: number): Segment {
  const a = polar(angle, r0);
  const b = polar(angle, r1);
  return { x1: a.x, y1: a.y, x2: b.x, y2: b.y };
}

/** Everything of the gauge that follows from the threshold alone. */
export function gaugeFigures(table: ZoneTable, threshold: number): GaugeFigures {
  const bands: ZoneBand[] = [];
  const ticks: Segment[] = [];
  const stops: GradientStop[] = [];
  let prev = GAUGE_START_ANGLE;
  table.forEach((row, i) => {
    const d = displayLevel(row.max);
    const end = angleOf(d);
    if (end - prev >= MIN_BAND_SWEEP) {
      bands.push({
        color: row.color,
        startAngle: prev,
        endAngle: end,
        roundCap: i === 0,
      });
    }
    if (i < table.length - 1) ticks.push(radial(end, 81, 77));
    stops.push({ offset: d, color: row.color });
    prev = end;
  });
  const limitAngle = angleOf(displayLevel(threshold));
  return {
    bands,
    ticks,
    stops,
    limitAngle,
    limitLine: radial(limitAngle, 82, 98),
    limitLabel: polar(limitAngle, 107),
    limitLabelTurn: labelTurn(limitAngle),
  };
}

/**
 * The label runs along the arc, so it reaches no nearer the centre than its own half height
 * wherever the marker stands. Level with the page, a label on the arc's sides reached across
 * the marker into the track and was cut by them. In the lower half it is turned the other way
 * round, to read from left to right.
 */
function labelTurn(angle: number): number {
  const a = ((angle % 360) + 360) % 360;
  return a > 90 && a < 270 ? a - 180 : a >= 270 ? a - 360 : a;
}

/** Blur of the level arc's glow: grows with the fill, never below 2. */
export function glowDeviation(d: number): number {
  return Math.max(2, Math.floor((d / 100) * 6 + 0.5));
}

export interface GlowLayer {
  /** Stroke width: the arc's own width plus the layer's reach on each side. */
  width: number;
  opacity: number;
}

// A Gaussian blur of the stroke, seen around the sharp stroke drawn over it, fades from half
// strength at the stroke's edge to nothing at about 2.5 deviations. Wider, fainter copies of the
// stroke stacked under it trace that fade in steps: each reaches `reach` deviations past the
// edge, and the opacities are chosen so that between two reaches the stacked copies give the
// mean of the Gaussian fade there. Blurring the stroke anew on every redraw was the largest
// single cost of drawing the gauge; plain strokes cost a fraction of it and look alike.
const GLOW_STEPS: readonly { reach: number; opacity: number }[] = [
  { reach: 0.25, opacity: 0.161 },
  { reach: 0.55, opacity: 0.144 },
  { reach: 0.9, opacity: 0.114 },
  { reach: 1.3, opacity: 0.08 },
  { reach: 1.8, opacity: 0.047 },
  { reach: 2.6, opacity: 0.016 },
];

const glowLayerCache = new Map<number, readonly GlowLayer[]>();

/** The stacked strokes that draw the glow for a display value, widest first. */
export function glowLayers(d: number): readonly GlowLayer[] {
  const g = glowDeviation(d);
  let layers = glowLayerCache.get(g);
  if (!layers) {
    layers = GLOW_STEPS.map((s) => ({
      width: GAUGE_STROKE + 2 * s.reach * g,
      opacity: s.opacity,
    })).reverse();
    glowLayerCache.set(g, layers);
  }
  return layers;
}

// ---- Bar meter -----------------------------------------------------------------------------

export const BAR_COUNT = 30;

export function barHeight(i: number): number {
  return 6 + (i / BAR_COUNT) * 38;
}

/** Colour of each bar: the first zone whose display bound reaches the bar's position. */
export function barColors(table: ZoneTable): string[] {
  const bounds = table.map((row) => displayLevel(row.max));
  const colors: string[] = [];
  for (let i = 0; i < BAR_COUNT; i++) {
    // d ≥ i / 30 × 100, kept in integers so no bar flips on a rounding error.
    const r = bounds.findIndex((d) => d * BAR_COUNT >= i * 100);
    colors.push((r < 0 ? table[table.length - 1]! : table[r]!).color);
  }
  return colors;
}

export const BAR_GAP = 2;
export const BAR_MIN_WIDTH = 4;
export const BAR_MAX_WIDTH = 12;

/**
 * Where the bars stand in a row `width` px wide: they share what the gaps leave, each within
 * its bounds, and the row is centred. When even the narrowest bars do not fit, it overflows
 * both ends alike and `left` is negative.
 */
export function barRow(width: number): { left: number; barWidth: number } {
  const share = (width - (BAR_COUNT - 1) * BAR_GAP) / BAR_COUNT;
  const barWidth = Math.min(BAR_MAX_WIDTH, Math.max(BAR_MIN_WIDTH, share));
  const used = BAR_COUNT * barWidth + (BAR_COUNT - 1) * BAR_GAP;
  return { left: (width - used) / 2, barWidth };
}

/** Number of lit bars for a display value: bar i lights when d ≥ (i + 1) / 30 × 100. */
export function litBarCount(d: number): number {
  return Math.max(0, Math.min(BAR_COUNT, Math.floor((d * BAR_COUNT) / 100)));
}

// ---- Level trace ---------------------------------------------------------------------------

export const TRACE_WIDTH = 400;
export const TRACE_HEIGHT = 72;
export const TRACE_GRID_LEVELS = [25, 50, 75] as const;

export function traceY(level: number): number {
  return TRACE_HEIGHT - (level / 100) * TRACE_HEIGHT;
}

export function traceX(i: number, n: number): number {
  return n <= 1 ? TRACE_WIDTH : (i / (n - 1)) * TRACE_WIDTH;
}

/** Index of the first zone whose bound is at least the level, the last zone if none. */
export function zoneIndexFor(table: ZoneTable, level: number): number {
  for (let r = 0; r < table.length; r++) if (table[r]!.max >= level) return r;
  return table.length - 1;
}
