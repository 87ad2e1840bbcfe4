// What the gauge and the trace draw, as lists of plain drawing operations in their own drawing
// units, and the one painter that puts such a list on a 2D canvas. The lists are built once
// per threshold; a new level or history only rewrites the numbers inside them, so a redraw
// allocates nothing. Kept apart from the components so that what a figure shows can be checked
// without a real canvas.

import type { ZoneTable } from "../engine/types";
import {
  ARC_GRADIENT_VECTOR,
  GAUGE_CENTER,
  GAUGE_RADIUS,
  GAUGE_START_ANGLE,
  GAUGE_STROKE,
  TRACE_GRID_LEVELS,
  TRACE_HEIGHT,
  TRACE_WIDTH,
  angleOf,
  glowLayers,
  traceX,
  traceY,
  zoneIndexFor,
  type GaugeFigures,
} from "./meterGeometry";

// ---- Operations ----------------------------------------------------------------------------

export interface GradientStop {
  /** 0..1 along the vector. */
  offset: number;
  /** Colour with its alpha, as the canvas takes it. */
  color: string;
}

/**
 * A linear gradient. In "user" units the vector is in drawing units; in "box" units 0..1 spans
 * the bounding box of the shape it paints, as SVG's objectBoundingBox does.
 */
export interface LinearPaint {
  units: "user" | "box";
  x0: number;
  y0: number;
  x1: number;
  y1: number;
  stops: readonly GradientStop[];
}

export type Paint = string | LinearPaint;

interface StrokeStyle {
  paint: Paint;
  alpha: number;
  width: number;
  cap: CanvasLineCap;
}

/** A circular arc around the gauge's centre, clockwise, angles in degrees from 12 o'clock. */
export interface ArcOp extends StrokeStyle {
  kind: "arc";
  layer: string;
  radius: number;
  from: number;
  /** Nothing is drawn while `to` is not past `from`. */
  to: number;
}

export interface LineOp extends StrokeStyle {
  kind: "line";
  layer: string;
  x1: number;
  y1: number;
  x2: number;
  y2: number;
  /** Dash and gap lengths; empty for a solid line. */
  dash: readonly number[];
}

/** A run of `count` points, x and y interleaved in `xy` (the array may be longer). */
interface Points {
  xy: Float64Array;
  count: number;
}

export interface PolylineOp extends StrokeStyle, Points {
  kind: "polyline";
  layer: string;
}

/** The points closed down to `base` at the last point's x and back at the first's. */
export interface AreaOp extends Points {
  kind: "area";
  layer: string;
  base: number;
  /** Box units span the points and the base. */
  paint: Paint;
}

/** The straight lines between neighbours i − 1 and i whose `rows[i]` is `row`. */
export interface SegmentsOp extends StrokeStyle, Points {
  kind: "segments";
  layer: string;
  rows: Uint8Array;
  row: number;
}

export interface DiscOp {
  kind: "disc";
  layer: string;
  paint: string;
  x: number;
  y: number;
  radius: number;
}

export type DrawOp = ArcOp | LineOp | PolylineOp | AreaOp | SegmentsOp | DiscOp;

const SOLID: readonly number[] = Object.freeze([]);

/** `#rrggbb` or `#rrggbbaa` with its alpha multiplied by `alpha`, as rgba(). */
export function withAlpha(hex: string, alpha: number): string {
  const h = hex.trim().replace(/^#/, "");
  const n = parseInt(h.slice(0, 6), 16);
  const a = h.length === 8 ? parseInt(h.slice(6, 8), 16) / 255 : 1;
  return `rgba(${n >> 16},${(n >> 8) & 255},${n & 255},${Math.round(a * alpha * 1000) / 1000})`;
}

// ---- Gauge ---------------------------------------------------------------------------------

/** Colours of the gauge that come from the theme rather than the zone table. */
export interface GaugePalette {
  limit: string;
}

const TICK_COLOR = "#ffffff";

/** The gauge's arc and marks, back to front: track, glow, level arc, ticks, limit marker. */
export class GaugeDrawList {
  readonly ops: readonly DrawOp[];
  private readonly glow: ArcOp[];
  private readonly level: ArcOp;

  constructor(figures: GaugeFigures, palette: GaugePalette) {
    const track: ArcOp[] = figures.bands.map((band) => ({
      kind: "arc",
      layer: "track",
      paint: band.color,
      alpha: 0.12,
      width: GAUGE_STROKE,
      cap: band.roundCap ? "round" : "butt",
      radius: GAUGE_RADIUS,
      from: band.startAngle,
      to: band.endAngle,
    }));
    const gradient: LinearPaint = {
      units: "user",
      x0: ARC_GRADIENT_VECTOR.x1,
      y0: ARC_GRADIENT_VECTOR.y1,
      x1: ARC_GRADIENT_VECTOR.x2,
      y1: ARC_GRADIENT_VECTOR.y2,
      stops: figures.stops.map((s) => ({ offset: s.offset / 100, color: s.color })),
    };
    const levelArc = (layer: string, width: number, alpha: number): ArcOp => ({
      kind: "arc",
      layer,
      paint: gradient,
      alpha,
      width,
      cap: "round",
      radius: GAUGE_RADIUS,
      from: GAUGE_START_ANGLE,
      to: GAUGE_START_ANGLE,
    });
    this.glow = glowLayers(0).map((l) => levelArc("glow", l.width, l.opacity));
    this.level = levelArc("level", GAUGE_STROKE, 1);
    const ticks: LineOp[] = figures.ticks.map((t) => ({
      kind: "line",
      layer: "ticks",
      paint: TICK_COLOR,
      alpha: 0.2,
      width: 1,
      cap: "butt",
      dash: SOLID,
      ...t,
    }));
    const limit: LineOp = {
      kind: "line",
      layer: "limit",
      paint: palette.limit,
      alpha: 0.9,
      width: 2.5,
      cap: "round",
      dash: SOLID,
      ...figures.limitLine,
    };
    this.ops = [...track, ...this.glow, this.level, ...ticks, limit];
  }

  /**
   * The list with the level arc showing display value `shown` (eased, may be fractional) and
   * the glow of the display value `target` it moves to. No arc while `target` is 0.
   */
  at(shown: number, target: number): readonly DrawOp[] {
    const to = target > 0 ? angleOf(Math.min(100, Math.max(0, shown))) : GAUGE_START_ANGLE;
    const layers = glowLayers(target);
    for (let i = 0; i < this.glow.length; i++) {
      const op = this.glow[i]!;
      op.width = layers[i]!.width;
      op.alpha = layers[i]!.opacity;
      op.to = to;
    }
    this.level.to = to;
    return this.ops;
  }
}

// ---- Trace ---------------------------------------------------------------------------------

export interface TracePalette {
  limit: string;
  /** The sheen's colour: the primary text colour. */
  sheen: string;
}

const GRID_COLOR = "#ffffff08";

const areaPaints = new Map<string, LinearPaint>();

/** The area's fill: the zone colour from 25 % at the top of the area to 2 % at the bottom. */
function areaPaint(color: string): LinearPaint {
  let paint = areaPaints.get(color);
  if (!paint) {
    paint = {
      units: "box",
      x0: 0,
      y0: 0,
      x1: 0,
      y1: 1,
      stops: [
        { offset: 0, color: withAlpha(color, 0.25) },
        { offset: 1, color: withAlpha(color, 0.02) },
      ],
    };
    areaPaints.set(color, paint);
  }
  return paint;
}

/**
 * The trace, back to front: grid, limit line, area, one segments layer per zone row, sheen,
 * end dot. The limit's label is text and is not part of the list.
 */
export class TraceDrawList {
  ops: readonly DrawOp[] = [];
  private xy = new Float64Array(0);
  private rows = new Uint8Array(0);
  private readonly area: AreaOp;
  private readonly segments: SegmentsOp[];
  private readonly sheen: PolylineOp;
  private readonly dot: DiscOp;
  private readonly points: Points[];

  constructor(
    private readonly table: ZoneTable,
    threshold: number,
    palette: TracePalette,
  ) {
    const line = (
      layer: string,
      y: number,
      style: Omit<LineOp, "kind" | "layer" | "x1" | "x2" | "y1" | "y2">,
    ): LineOp => ({
      kind: "line",
      layer,
      x1: 0,
      x2: TRACE_WIDTH,
      y1: y,
      y2: y,
      ...style,
    });
    const grid = TRACE_GRID_LEVELS.map((level) =>
      line("grid", traceY(level), {
        paint: GRID_COLOR,
        alpha: 1,
        width: 1,
        cap: "butt",
        dash: SOLID,
      }),
    );
    const limit = line("limit", traceY(threshold), {
      paint: palette.limit,
      alpha: 0.6,
      width: 1,
      cap: "butt",
      dash: Object.freeze([4, 3]),
    });
    const empty = { xy: this.xy, count: 0 };
    this.area = {
      kind: "area",
      layer: "area",
      base: TRACE_HEIGHT,
      paint: areaPaint(table[0].color),
      ...empty,
    };
    this.segments = table.map((row, r) => ({
      kind: "segments",
      layer: "segments",
      paint: row.color,
      alpha: 0.85,
      width: 1.5,
      cap: "butt",
      rows: this.rows,
      row: r,
      ...empty,
    }));
    this.sheen = {
      kind: "polyline",
      layer: "sheen",
      paint: {
        units: "user",
        x0: 0,
        y0: 0,
        x1: TRACE_WIDTH,
        y1: 0,
        stops: [
          { offset: 0, color: withAlpha(palette.sheen, 0) },
          { offset: 1, color: withAlpha(palette.sheen, 0.8) },
        ],
      },
      alpha: 1,
      width: 0.5,
      cap: "butt",
      ...empty,
    };
    this.dot = {
      kind: "disc",
      layer: "dot",
      paint: table[0].color,
      x: TRACE_WIDTH,
      y: TRACE_HEIGHT,
      radius: 3,
    };
    this.points = [this.area, ...this.segments, this.sheen];
    this.ops = [...grid, limit, this.area, ...this.segments, this.sheen, this.dot];
  }

  /** The list for `history` (oldest first), with the area and the dot in `zoneColor`. */
  at(history: readonly number[], zoneColor: string): readonly DrawOp[] {
    const n = history.length;
    if (this.xy.length < 2 * n) {
      this.xy = new Float64Array(2 * n);
      this.rows = new Uint8Array(n);
      for (const op of this.segments) op.rows = this.rows;
    }
    const { xy, rows, table } = this;
    for (let i = 0; i < n; i++) {
      xy[2 * i] = traceX(i, n);
      xy[2 * i + 1] = traceY(history[i]!);
      if (i > 0) rows[i] = zoneIndexFor(table, (history[i - 1]! + history[i]!) / 2);
    }
    for (const op of this.points) {
      op.xy = xy;
      op.count = n;
    }
    // Fewer than two points close no area.
    if (n < 2) this.area.count = 0;
    this.area.paint = areaPaint(zoneColor);
    this.dot.paint = zoneColor;
    this.dot.x = n > 0 ? xy[2 * (n - 1)]! : TRACE_WIDTH;
    this.dot.y = n > 0 ? xy[2 * n - 1]! : TRACE_HEIGHT;
    return this.ops;
  }
}

// ---- Painting ------------------------------------------------------------------------------

/** What of the canvas context the painter uses. */
export type Pen = Pick<
  CanvasRenderingContext2D,
  | "beginPath"
  | "moveTo"
  | "lineTo"
  | "arc"
  | "closePath"
  | "stroke"
  | "fill"
  | "save"
  | "restore"
  | "transform"
  | "setLineDash"
  | "createLinearGradient"
  | "strokeStyle"
  | "fillStyle"
  | "globalAlpha"
  | "lineWidth"
  | "lineCap"
>;

const RAD = Math.PI / 180;

/** Angle on the canvas (radians from 3 o'clock) of a gauge angle (degrees from 12 o'clock). */
export function canvasAngle(deg: number): number {
  return (deg - 90) * RAD;
}

/**
 * Paints draw lists on one canvas context. Gradients are made once per paint and kept; the
 * dash pattern is set only when it changes.
 */
export class Painter {
  private readonly gradients = new WeakMap<LinearPaint, CanvasGradient>();
  private dash: readonly number[] | null = null;

  constructor(private readonly pen: Pen) {}

  paint(ops: readonly DrawOp[]): void {
    for (const op of ops) this.paintOp(op);
  }

  private style(paint: Paint): string | CanvasGradient {
    if (typeof paint === "string") return paint;
    let g = this.gradients.get(paint);
    if (!g) {
      g = this.pen.createLinearGradient(paint.x0, paint.y0, paint.x1, paint.y1);
      for (const s of paint.stops) g.addColorStop(s.offset, s.color);
      this.gradients.set(paint, g);
    }
    return g;
  }

  private stroke(s: StrokeStyle, dash: readonly number[]): void {
    const pen = this.pen;
    if (this.dash !== dash) {
      pen.setLineDash(dash as number[]);
      this.dash = dash;
    }
    pen.strokeStyle = this.style(s.paint);
    pen.globalAlpha = s.alpha;
    pen.lineWidth = s.width;
    pen.lineCap = s.cap;
    pen.stroke();
  }

  private paintOp(op: DrawOp): void {
    const pen = this.pen;
    switch (op.kind) {
      case "arc":
        if (op.to <= op.from) return;
        pen.beginPath();
        pen.arc(GAUGE_CENTER, GAUGE_CENTER, op.radius, canvasAngle(op.from), canvasAngle(op.to));
        this.stroke(op, SOLID);
        return;
      case "line":
        pen.beginPath();
        pen.moveTo(op.x1, op.y1);
        pen.lineTo(op.x2, op.y2);
        this.stroke(op, op.dash);
        return;
      case "polyline": {
        if (op.count < 2) return;
        pen.beginPath();
        const { xy } = op;
        pen.moveTo(xy[0]!, xy[1]!);
        for (let i = 1; i < op.count; i++) pen.lineTo(xy[2 * i]!, xy[2 * i + 1]!);
        this.stroke(op, SOLID);
        return;
      }
      case "segments": {
        const { xy, rows, row } = op;
        let any = false;
        pen.beginPath();
        for (let i = 1; i < op.count; i++) {
          if (rows[i] !== row) continue;
          pen.moveTo(xy[2 * i - 2]!, xy[2 * i - 1]!);
          pen.lineTo(xy[2 * i]!, xy[2 * i + 1]!);
          any = true;
        }
        if (any) this.stroke(op, SOLID);
        return;
      }
      case "area": {
        const n = op.count;
        if (n < 2) return;
        const { xy } = op;
        let top = op.base;
        pen.beginPath();
        pen.moveTo(xy[0]!, xy[1]!);
        for (let i = 0; i < n; i++) {
          const y = xy[2 * i + 1]!;
          if (i > 0) pen.lineTo(xy[2 * i]!, y);
          if (y < top) top = y;
        }
        pen.lineTo(xy[2 * n - 2]!, op.base);
        pen.lineTo(xy[0]!, op.base);
        pen.closePath();
        pen.globalAlpha = 1;
        pen.fillStyle = this.style(op.paint);
        if (typeof op.paint !== "string" && op.paint.units === "box") {
          // The path is fixed when it is built; the transform set now places only the paint,
          // on the shape's box. A box with no height has nothing to fill.
          const left = Math.min(xy[0]!, xy[2 * n - 2]!);
          const width = Math.abs(xy[2 * n - 2]! - xy[0]!);
          const height = op.base - top;
          if (width <= 0 || height <= 0) return;
          pen.save();
          pen.transform(width, 0, 0, height, left, top);
          pen.fill();
          pen.restore();
        } else pen.fill();
        return;
      }
      case "disc":
        pen.beginPath();
        pen.arc(op.x, op.y, op.radius, 0, 2 * Math.PI);
        pen.globalAlpha = 1;
        pen.fillStyle = op.paint;
        pen.fill();
        return;
    }
  }
}
