// What the gauge and the trace draw, as lists of plain drawing operations in their own drawing
// units, and the one painter that puts such a list on a 2D canvas. The lists are built once
// per threshold; a new level or history only rewrites the numbers inside them, so a redraw
// allocates nothing. Kept apart from the components so that what a figure shows can be checked
// without a real canvas.

import type { ZoneTable } from "../../engine/types";
import {
  ARC_GRADIENT_VECTOR,
  BAR_COUNT,
  BAR_GAP,
  GAUGE_CENTER,
  GAUGE_RADIUS,
  GAUGE_START_ANGLE,
  GAUGE_STROKE,
  GAUGE_SWEEP,
  TRACE_GRID_LEVELS,
  TRACE_HEIGHT,
  TRACE_WIDTH,
  angleOf,
  barHeight,
  barRow,
  glowLayers,
  traceX,
  traceY,
  zoneIndexFor,
  type GaugeFigures,
  type GlowLayer,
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

/**
 * The level arc's glow: wider, fainter strokes of the arc stacked widest first, each with round
 * caps, from `from` to `to` on the circle that ends at `fullTo` when the arc is full.
 */
export interface GlowOp {
  kind: "glow";
  layer: string;
  paint: Paint;
  radius: number;
  from: number;
  to: number;
  fullTo: number;
  strokes: readonly GlowLayer[];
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

export type DrawOp = ArcOp | GlowOp | LineOp | PolylineOp | AreaOp | SegmentsOp | DiscOp;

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
  private readonly glow: GlowOp;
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
    this.glow = {
      kind: "glow",
      layer: "glow",
      paint: gradient,
      radius: GAUGE_RADIUS,
      from: GAUGE_START_ANGLE,
      to: GAUGE_START_ANGLE,
      fullTo: GAUGE_START_ANGLE + GAUGE_SWEEP,
      strokes: glowLayers(0),
    };
    this.level = {
      kind: "arc",
      layer: "level",
      paint: gradient,
      alpha: 1,
      width: GAUGE_STROKE,
      cap: "round",
      radius: GAUGE_RADIUS,
      from: GAUGE_START_ANGLE,
      to: GAUGE_START_ANGLE,
    };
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
    this.ops = [...track, this.glow, this.level, ...ticks, limit];
  }

  /**
   * The list with the level arc showing display value `shown` (eased, may be fractional) and
   * the glow of the display value `target` it moves to. No arc while `target` is 0.
   */
  at(shown: number, target: number): readonly DrawOp[] {
    const to = target > 0 ? angleOf(Math.min(100, Math.max(0, shown))) : GAUGE_START_ANGLE;
    this.glow.strokes = glowLayers(target);
    this.glow.to = to;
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

// ---- Bar meter -----------------------------------------------------------------------------

/** Room in px around the row of bars inside the card, which their glows reach into. */
const BAR_INSET_X = 12;
const BAR_INSET_Y = 8;

const BAR_RADIUS = 2;
const UNLIT_BAR_COLOR = "#1a1f2e";
const UNLIT_BAR_ALPHA = 0.3;
/**
 * A lit bar's glow: a 6 px blur of the bar in its colour at half strength, drawn as three sharp
 * rings of falling strength that follow the blur's fade (spread in px, alpha), widest first.
 * Blurred shadows cost a blur per bar near every change; rings are plain fills.
 */
const BAR_GLOW: readonly (readonly [number, number])[] = [
  [5.1, 0x0c / 255],
  [3, 0x14 / 255],
  [1.2, 0x1a / 255],
];

/** A box with its top corners rounded by `r` (at most half its width), bottom corners square. */
function roundedTop(pen: Pen, x0: number, y0: number, x1: number, y1: number, r: number): void {
  const k = Math.max(0, Math.min(r, (x1 - x0) / 2, y1 - y0));
  pen.beginPath();
  pen.moveTo(x0, y1);
  pen.lineTo(x0, y0 + k);
  pen.arc(x0 + k, y0 + k, k, Math.PI, 1.5 * Math.PI);
  pen.lineTo(x1 - k, y0);
  pen.arc(x1 - k, y0 + k, k, 1.5 * Math.PI, 2 * Math.PI);
  pen.lineTo(x1, y1);
  pen.closePath();
}

/**
 * Paints the row of bars, the first `lit` of them lit in `colors`, on a `width` × `height` px
 * box whose canvas has `kx` × `ky` device pixels per px (its backing store over its size, which
 * need not be the screen's ratio exactly once rounded). Edges fall on whole device pixels, as
 * the page puts boxes, so a bar's sides stay sharp. Each bar's glow goes down before the bar
 * and after the bar before it, so a glow tints its left neighbour as a box's shadow would.
 */
export function paintBars(
  pen: Pen,
  colors: readonly string[],
  lit: number,
  width: number,
  height: number,
  kx: number,
  ky: number,
): void {
  const snapX = (v: number) => Math.round(v * kx) / kx;
  const snapY = (v: number) => Math.round(v * ky) / ky;
  const { left, barWidth } = barRow(width - 2 * BAR_INSET_X);
  const bottom = snapY(height - BAR_INSET_Y);
  pen.setTransform(kx, 0, 0, ky, 0, 0);
  for (let i = 0; i < BAR_COUNT; i++) {
    const x = BAR_INSET_X + left + i * (barWidth + BAR_GAP);
    const x0 = snapX(x);
    const x1 = snapX(x + barWidth);
    const y0 = snapY(height - BAR_INSET_Y - barHeight(i));
    if (i < lit) {
      const color = colors[i]!;
      pen.fillStyle = color;
      for (const [spread, alpha] of BAR_GLOW) {
        roundedTop(
          pen,
          x0 - spread,
          y0 - spread,
          x1 + spread,
          bottom + spread,
          BAR_RADIUS + spread,
        );
        pen.globalAlpha = alpha;
        pen.fill();
      }
      pen.globalAlpha = 1;
    } else {
      pen.fillStyle = UNLIT_BAR_COLOR;
      pen.globalAlpha = UNLIT_BAR_ALPHA;
    }
    roundedTop(pen, x0, y0, x1, bottom, BAR_RADIUS);
    pen.fill();
  }
  pen.globalAlpha = 1;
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
  | "clip"
  | "save"
  | "restore"
  | "transform"
  | "setTransform"
  | "setLineDash"
  | "createLinearGradient"
  | "drawImage"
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
 * Where the painter may keep pictures it draws once and copies after: the drawing-unit square
 * they cover, the device pixels per unit, and how to make a canvas of a given pixel size.
 */
export interface SpriteRoom {
  x: number;
  y: number;
  size: number;
  pixelsPerUnit: number;
  make(width: number, height: number): { pen: Pen; source: CanvasImageSource } | null;
}

interface Sprite {
  paint: Paint;
  pixelsPerUnit: number;
  source: CanvasImageSource;
}

/** How far the glow's wedge reaches from the centre: past the widest glow's outer edge. */
const WEDGE_RADIUS = 2 * GAUGE_CENTER;
/** Side of the square past the arc's end that holds its round end and that end's glow. */
const CAP_REACH = GAUGE_STROKE + 20;

/**
 * Paints draw lists on one canvas context. Gradients are made once per paint and kept; the
 * dash pattern is set only when it changes. With room for sprites, the glow's stacked strokes
 * are drawn once over the whole arc and copied after, cut at the arc's end, with only its
 * round end drawn anew: the stacked wide strokes were most of a redraw's time.
 */
export class Painter {
  private readonly gradients = new WeakMap<LinearPaint, CanvasGradient>();
  private readonly sprites = new Map<readonly GlowLayer[], Sprite>();
  private dash: readonly number[] | null = null;

  constructor(
    private readonly pen: Pen,
    private readonly room: SpriteRoom | null = null,
  ) {}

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

  private setDash(dash: readonly number[]): void {
    if (this.dash !== dash) {
      this.pen.setLineDash(dash as number[]);
      this.dash = dash;
    }
  }

  private stroke(s: StrokeStyle, dash: readonly number[]): void {
    const pen = this.pen;
    this.setDash(dash);
    pen.strokeStyle = this.style(s.paint);
    pen.globalAlpha = s.alpha;
    pen.lineWidth = s.width;
    pen.lineCap = s.cap;
    pen.stroke();
  }

  /** The glow's strokes on `pen` with `paint`, from `from` to `to`. */
  private static glowStrokes(
    pen: Pen,
    paint: string | CanvasGradient,
    op: GlowOp,
    from: number,
    to: number,
  ): void {
    pen.strokeStyle = paint;
    pen.lineCap = "round";
    for (const s of op.strokes) {
      pen.beginPath();
      pen.arc(GAUGE_CENTER, GAUGE_CENTER, op.radius, canvasAngle(from), canvasAngle(to));
      pen.globalAlpha = s.opacity;
      pen.lineWidth = s.width;
      pen.stroke();
    }
  }

  private sprite(op: GlowOp): Sprite | null {
    const room = this.room;
    if (!room) return null;
    const kept = this.sprites.get(op.strokes);
    if (kept && kept.paint === op.paint && kept.pixelsPerUnit === room.pixelsPerUnit) return kept;
    const k = room.pixelsPerUnit;
    const side = Math.max(1, Math.round(room.size * k));
    const made = room.make(side, side);
    if (!made) return null;
    const { pen } = made;
    pen.setTransform(k, 0, 0, k, -room.x * k, -room.y * k);
    const paint = op.paint;
    let style: string | CanvasGradient;
    if (typeof paint === "string") style = paint;
    else {
      style = pen.createLinearGradient(paint.x0, paint.y0, paint.x1, paint.y1);
      for (const s of paint.stops) style.addColorStop(s.offset, s.color);
    }
    Painter.glowStrokes(pen, style, op, op.from, op.fullTo);
    const sprite = { paint, pixelsPerUnit: k, source: made.source };
    this.sprites.set(op.strokes, sprite);
    return sprite;
  }

  private glow(op: GlowOp): void {
    if (op.to <= op.from) return;
    const sprite = this.sprite(op);
    const pen = this.pen;
    this.setDash(SOLID);
    if (!sprite) {
      Painter.glowStrokes(pen, this.style(op.paint), op, op.from, op.to);
      return;
    }
    const room = this.room!;
    // The whole glow, cut along the radius at the arc's end: the start's round end lies inside
    // the wedge, which opens at 3 o'clock on the gauge's open side.
    pen.save();
    pen.beginPath();
    pen.moveTo(GAUGE_CENTER, GAUGE_CENTER);
    pen.arc(GAUGE_CENTER, GAUGE_CENTER, WEDGE_RADIUS, canvasAngle(90), canvasAngle(op.to));
    pen.closePath();
    pen.clip();
    pen.globalAlpha = 1;
    pen.drawImage(sprite.source, room.x, room.y, room.size, room.size);
    pen.restore();
    // Past that radius only the round ends of the strokes reach: drawn anew, on that side alone.
    const rad = canvasAngle(op.to);
    const ux = Math.cos(rad);
    const uy = Math.sin(rad);
    const ex = GAUGE_CENTER + op.radius * ux;
    const ey = GAUGE_CENTER + op.radius * uy;
    // Along the arc (clockwise) and along the radius.
    const tx = -uy * CAP_REACH;
    const ty = ux * CAP_REACH;
    const rx = ux * CAP_REACH;
    const ry = uy * CAP_REACH;
    pen.save();
    pen.beginPath();
    pen.moveTo(ex - rx, ey - ry);
    pen.lineTo(ex + rx, ey + ry);
    pen.lineTo(ex + rx + tx, ey + ry + ty);
    pen.lineTo(ex - rx + tx, ey - ry + ty);
    pen.closePath();
    pen.clip();
    Painter.glowStrokes(pen, this.style(op.paint), op, Math.max(op.from, op.to - 1), op.to);
    pen.restore();
  }

  private paintOp(op: DrawOp): void {
    const pen = this.pen;
    switch (op.kind) {
      case "glow":
        this.glow(op);
        return;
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
