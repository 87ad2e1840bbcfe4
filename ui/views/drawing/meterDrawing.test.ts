import { describe, expect, it } from "vitest";
import { buildZoneTable } from "../../engine/zones";
import { gaugeFigures, polar } from "./meterGeometry";
import {
  GaugeDrawList,
  Painter,
  TraceDrawList,
  canvasAngle,
  withAlpha,
  type ArcOp,
  type DrawOp,
  type GlowOp,
  type LineOp,
  type SpriteRoom,
  type SegmentsOp,
} from "./meterDrawing";
import { recordingPen } from "../../testing/canvasRecorder";

const table70 = buildZoneTable(70);
const [SILENT, QUIET, GOOD, LOUD, TOO_LOUD] = table70.map((z) => z.color);
const LIMIT = "#ff1744";
const gaugeAt = (threshold: number) =>
  new GaugeDrawList(gaugeFigures(buildZoneTable(threshold), threshold), { limit: LIMIT });
const byLayer = <T extends DrawOp>(ops: readonly DrawOp[], ...layers: string[]) =>
  ops.filter((op) => layers.includes(op.layer)) as T[];
/** Length along the circle of an arc op, as the dash of the same arc would measure it. */
const arcLength = (op: ArcOp) => (Math.max(0, op.to - op.from) / 360) * 2 * Math.PI * op.radius;

describe("gauge draw list", () => {
  it("draws the worked example at threshold 70, back to front", () => {
    const ops = gaugeAt(70).at(50, 50);
    expect(ops.map((op) => op.layer)).toEqual([
      ...Array(5).fill("track"),
      "glow",
      "level",
      ...Array(4).fill("ticks"),
      "limit",
    ]);
    const track = byLayer<ArcOp>(ops, "track");
    expect(track.map((b) => [b.from, b.to])).toEqual(
      [
        [135, 234.9],
        [234.9, 294.3],
        [294.3, 342.9],
        [342.9, 361.8],
        [361.8, 405],
      ].map(([a, b]) => [expect.closeTo(a!, 6), expect.closeTo(b!, 6)]),
    );
    expect(track.map((b) => b.paint)).toEqual([SILENT, QUIET, GOOD, LOUD, TOO_LOUD]);
    expect(track.map((b) => b.cap)).toEqual(["round", "butt", "butt", "butt", "butt"]);
    for (const b of track) expect([b.radius, b.width, b.alpha]).toEqual([90, 14, 0.12]);

    const [level] = byLayer<ArcOp>(ops, "level");
    expect([level!.from, level!.to, level!.width, level!.cap, level!.alpha]).toEqual([
      135,
      270,
      14,
      "round",
      1,
    ]);
    // The gradient runs over the full arc's bounding box, one stop per zone at its display bound.
    expect(level!.paint).toEqual({
      units: "user",
      x0: 20,
      y0: 20,
      x1: expect.closeTo(173.64, 2),
      y1: 200,
      stops: [0.37, 0.59, 0.77, 0.84, 1].map((offset, i) => ({
        offset: expect.closeTo(offset, 9),
        color: table70[i]!.color,
      })),
    });

    const ticks = byLayer<LineOp>(ops, "ticks");
    const tick = [polar(361.8, 81), polar(361.8, 77)];
    expect([ticks[3]!.x1, ticks[3]!.y1, ticks[3]!.x2, ticks[3]!.y2]).toEqual(
      [tick[0]!.x, tick[0]!.y, tick[1]!.x, tick[1]!.y].map((v) => expect.closeTo(v, 9)),
    );
    expect([ticks[0]!.paint, ticks[0]!.alpha, ticks[0]!.width]).toEqual(["#ffffff", 0.2, 1]);
    const [limit] = byLayer<LineOp>(ops, "limit");
    const marker = [polar(361.8, 82), polar(361.8, 98)];
    expect(limit).toMatchObject({ paint: LIMIT, alpha: 0.9, width: 2.5, cap: "round" });
    expect([limit!.x1, limit!.y1, limit!.x2, limit!.y2]).toEqual(
      [marker[0]!.x, marker[0]!.y, marker[1]!.x, marker[1]!.y].map((v) => expect.closeTo(v, 9)),
    );
  });

  it.each([
    // level, display value, end angle, visible length of the 424.115-unit arc
    [0, 0, 135, 0],
    [1, 10, 162, 42.41],
    [25, 50, 270, 212.06],
    [100, 100, 405, 424.12],
  ])("level %i (display %i) ends the arc at %f°", (_level, d, end, length) => {
    const [level] = byLayer<ArcOp>(gaugeAt(70).at(d, d), "level");
    expect(level!.to).toBeCloseTo(end, 9);
    expect(arcLength(level!)).toBeCloseTo(length, 2);
  });

  it("eases the arc's end but sizes the glow by the level it moves to, and follows the threshold", () => {
    // Shown at 30 on its way to 77: a glow of deviation 5 reaches 2.6 × 5 past each edge.
    const ops = gaugeAt(70).at(30, 77);
    const [glow] = byLayer<GlowOp>(ops, "glow");
    expect(glow!.strokes.map((g) => g.width)).toEqual(
      [2.6, 1.8, 1.3, 0.9, 0.55, 0.25].map((r) => expect.closeTo(14 + 2 * r * 5, 9)),
    );
    expect(glow!.strokes.map((g) => g.opacity)).toEqual([0.016, 0.047, 0.08, 0.114, 0.144, 0.161]);
    expect([glow!.from, glow!.fullTo, glow!.radius]).toEqual([135, 405, 90]);
    expect(glow!.to).toBe(byLayer<ArcOp>(ops, "level")[0]!.to);
    expect(glow!.to).toBeCloseTo(216, 9);
    expect(glow!.paint).toBe(byLayer<ArcOp>(ops, "level")[0]!.paint);
    // The level arc and its glow vanish at once when the level drops to 0, wherever it stood.
    for (const op of byLayer<ArcOp | GlowOp>(gaugeAt(70).at(30, 0), "level", "glow"))
      expect(op.to).toBe(op.from);
    // Threshold 100: the empty TOO_LOUD band is left out; limit and last tick at the arc's end.
    const at100 = gaugeAt(100).at(50, 50);
    expect(byLayer(at100, "track")).toHaveLength(4);
    const end = polar(405, 82);
    const [limit] = byLayer<LineOp>(at100, "limit");
    expect([limit!.x1, limit!.y1]).toEqual([expect.closeTo(end.x, 9), expect.closeTo(end.y, 9)]);
  });

  it("rewrites the same operations on every redraw", () => {
    const list = gaugeAt(70);
    const first = list.at(20, 20);
    const [glow] = byLayer<GlowOp>(first, "glow");
    const strokes = glow!.strokes;
    const second = list.at(80, 80);
    expect(second).toBe(first);
    expect(byLayer(second, "glow")[0]).toBe(glow);
    // The strokes of one deviation are one list, kept: the painter keys its copies by it.
    expect(glow!.strokes).not.toBe(strokes);
    list.at(20, 20);
    expect(glow!.strokes).toBe(strokes);
  });
});

describe("trace draw list", () => {
  const palette = { limit: LIMIT, sheen: "#e2e8f0" };
  const traceAt = (threshold: number) =>
    new TraceDrawList(buildZoneTable(threshold), threshold, palette);
  /** The lines a segments op draws, as [x1, y1, x2, y2]. */
  const linesOf = (op: SegmentsOp) => {
    const out: number[][] = [];
    for (let i = 1; i < op.count; i++)
      if (op.rows[i] === op.row)
        out.push([op.xy[2 * i - 2]!, op.xy[2 * i - 1]!, op.xy[2 * i]!, op.xy[2 * i + 1]!]);
    return out;
  };
  const pointsOf = (op: { xy: Float64Array; count: number }) =>
    Array.from({ length: op.count }, (_, i) => [op.xy[2 * i]!, op.xy[2 * i + 1]!]);

  it("plots levels on the plain scale across the width, under the grid and the limit", () => {
    const ops = traceAt(70).at([0, 50, 100], GOOD!);
    expect(ops.map((op) => op.layer)).toEqual([
      "grid",
      "grid",
      "grid",
      "limit",
      "area",
      ...Array(5).fill("segments"),
      "sheen",
      "dot",
    ]);
    expect(byLayer<LineOp>(ops, "grid").map((l) => [l.y1, l.y2, l.x1, l.x2])).toEqual([
      [54, 54, 0, 400],
      [36, 36, 0, 400],
      [18, 18, 0, 400],
    ]);
    expect(byLayer<LineOp>(ops, "grid")[0]).toMatchObject({ paint: "#ffffff08", width: 1 });
    const [limit] = byLayer<LineOp>(ops, "limit");
    expect(limit!.y1).toBeCloseTo(21.6, 9);
    expect(limit).toMatchObject({ paint: LIMIT, alpha: 0.6, width: 1, dash: [4, 3] });
    const area = byLayer<DrawOp & { xy: Float64Array; count: number; base: number }>(
      ops,
      "area",
    )[0]!;
    expect(pointsOf(area)).toEqual([
      [0, 72],
      [200, 36],
      [400, 0],
    ]);
    expect(area.base).toBe(72);
    // The fill: the zone's colour fading from 25 % at the area's top to 2 % at its bottom.
    expect(area).toMatchObject({
      paint: {
        units: "box",
        x0: 0,
        y0: 0,
        x1: 0,
        y1: 1,
        stops: [
          { offset: 0, color: "rgba(118,255,3,0.25)" },
          { offset: 1, color: "rgba(118,255,3,0.02)" },
        ],
      },
    });
    const sheen = byLayer(ops, "sheen")[0]!;
    expect(sheen).toMatchObject({
      width: 0.5,
      paint: {
        units: "user",
        x1: 400,
        stops: [
          { offset: 0, color: "rgba(226,232,240,0)" },
          { offset: 1, color: "rgba(226,232,240,0.8)" },
        ],
      },
    });
    expect(byLayer(ops, "dot")[0]).toMatchObject({ x: 400, y: 0, radius: 3, paint: GOOD });
  });

  it("colours each segment by the mean of its two levels", () => {
    // Means: 14 (SILENT), 14.5 (QUIET, above 14), 37.5 and 60 (GOOD), 70.5 (TOO_LOUD past 70).
    const ops = traceAt(70).at([14, 14, 15, 60, 60, 81], TOO_LOUD!);
    const segments = byLayer<SegmentsOp>(ops, "segments");
    expect(segments.map((s) => s.paint)).toEqual([SILENT, QUIET, GOOD, LOUD, TOO_LOUD]);
    expect(segments.map((s) => linesOf(s).length)).toEqual([1, 1, 2, 0, 1]);
    expect(linesOf(segments[0]!)).toEqual([[0, 61.92, 80, 61.92].map((v) => expect.closeTo(v, 9))]);
    for (const s of segments) expect([s.width, s.alpha]).toEqual([1.5, 0.85]);
  });

  it("puts the dot at the bottom right with no history, and closes no area under one point", () => {
    const list = traceAt(70);
    const empty = list.at([], SILENT!);
    expect(byLayer(empty, "dot")[0]).toMatchObject({ x: 400, y: 72 });
    expect(byLayer<DrawOp & { count: number }>(empty, "area")[0]!.count).toBe(0);
    const one = list.at([30], QUIET!);
    expect(byLayer(one, "dot")[0]).toMatchObject({ x: 400, y: 72 - 0.3 * 72, paint: QUIET });
    expect(byLayer<DrawOp & { count: number }>(one, "area")[0]!.count).toBe(0);
  });

  it("reuses its buffers from one history to the next, growing them for a longer one", () => {
    const list = traceAt(50);
    const a = list.at(Array(120).fill(10), SILENT!);
    const xy = byLayer<DrawOp & { xy: Float64Array }>(a, "sheen")[0]!.xy;
    const b = list.at(Array(120).fill(90), TOO_LOUD!);
    expect(b).toBe(a);
    expect(byLayer<DrawOp & { xy: Float64Array }>(b, "sheen")[0]!.xy).toBe(xy);
    const longer = list.at(Array(200).fill(90), TOO_LOUD!);
    const sheen = byLayer<DrawOp & { xy: Float64Array; count: number }>(longer, "sheen")[0]!;
    expect(sheen.count).toBe(200);
    expect(pointsOf(sheen)[199]).toEqual([400, expect.closeTo(7.2, 9)]);
    // Every layer that draws points sees the grown buffers.
    for (const s of byLayer<SegmentsOp>(longer, "segments")) expect(s.xy).toBe(sheen.xy);
    expect(linesOf(byLayer<SegmentsOp>(longer, "segments")[4]!)).toHaveLength(199);
  });
});

describe("withAlpha", () => {
  it.each([
    ["#76ff03", 0.25, "rgba(118,255,3,0.25)"],
    ["#ffffff08", 1, "rgba(255,255,255,0.031)"],
    ["#ffffff80", 0.5, "rgba(255,255,255,0.251)"],
    [" #e2e8f0", 0, "rgba(226,232,240,0)"],
  ])("%s at %f is %s", (hex, alpha, rgba) => {
    expect(withAlpha(hex, alpha)).toBe(rgba);
  });
});

describe("painter", () => {
  const arc = (over: Partial<ArcOp>): ArcOp => ({
    kind: "arc",
    layer: "x",
    paint: "#00bcd4",
    alpha: 0.5,
    width: 14,
    cap: "round",
    radius: 90,
    from: 135,
    to: 270,
    ...over,
  });

  it("strokes gauge arcs clockwise from 12 o'clock, and nothing for an empty arc", () => {
    const pen = recordingPen();
    new Painter(pen).paint([arc({}), arc({ to: 135 }), arc({ from: 361.8, to: 405, cap: "butt" })]);
    const [a, b] = pen.recorder.last();
    expect(pen.recorder.last()).toHaveLength(2);
    // 135° from 12 o'clock is 45° below 3 o'clock on the canvas; 270° is 9 o'clock.
    expect(a!.path).toEqual([["arc", 110, 110, 90, Math.PI / 4, Math.PI, 0]]);
    expect(a).toMatchObject({
      kind: "stroke",
      style: "#00bcd4",
      alpha: 0.5,
      width: 14,
      cap: "round",
    });
    expect(b!.path[0]!.slice(4, 6)).toEqual([canvasAngle(361.8), canvasAngle(405)]);
    expect(b!.cap).toBe("butt");
  });

  it("makes each gradient once and sets a dash only for dashed lines", () => {
    const pen = recordingPen();
    const painter = new Painter(pen);
    const paint = {
      units: "user" as const,
      x0: 20,
      y0: 20,
      x1: 173.64,
      y1: 200,
      stops: [
        { offset: 0.37, color: SILENT! },
        { offset: 1, color: TOO_LOUD! },
      ],
    };
    const dashed: LineOp = {
      kind: "line",
      layer: "limit",
      paint: LIMIT,
      alpha: 0.6,
      width: 1,
      cap: "butt",
      dash: [4, 3],
      x1: 0,
      y1: 21.6,
      x2: 400,
      y2: 21.6,
    };
    const ops = [arc({ paint }), dashed, arc({ paint, width: 40, alpha: 0.016 })];
    painter.paint(ops);
    painter.paint(ops);
    expect(pen.recorder.gradientsMade).toBe(1);
    const [first, line, second] = pen.recorder.last();
    expect(first!.style).toEqual({
      vector: [20, 20, 173.64, 200],
      stops: [
        [0.37, SILENT],
        [1, TOO_LOUD],
      ],
      addColorStop: expect.any(Function),
    });
    expect(second!.style).toBe(first!.style);
    expect([first!.dash, line!.dash, second!.dash]).toEqual([[], [4, 3], []]);
    expect(line!.path).toEqual([
      ["moveTo", 0, 21.6],
      ["lineTo", 400, 21.6],
    ]);
  });

  describe("the glow", () => {
    const list = () => gaugeAt(70);
    /** A room whose pictures are recording pens, and the pens it made. */
    const room = (pixelsPerUnit = 1) => {
      const made: ReturnType<typeof recordingPen>[] = [];
      const r: SpriteRoom = {
        x: -4,
        y: -4,
        size: 228,
        pixelsPerUnit,
        make(width, height) {
          const pen = recordingPen();
          made.push(pen);
          return { pen, source: { width, height } as unknown as CanvasImageSource };
        },
      };
      return { r, made };
    };
    const glowOf = (ops: readonly DrawOp[]) => byLayer<GlowOp>(ops, "glow")[0]!;

    it("strokes every layer along the arc where it has no room for a copy", () => {
      const pen = recordingPen();
      const glow = glowOf(list().at(50, 50));
      new Painter(pen).paint([glow]);
      const strokes = pen.recorder.last();
      expect(strokes.map((p) => [p.width, p.alpha, p.cap])).toEqual(
        glow.strokes.map((s) => [s.width, s.opacity, "round"]),
      );
      for (const p of strokes)
        expect(p.path).toEqual([["arc", 110, 110, 90, canvasAngle(135), canvasAngle(270), 0]]);
    });

    it("draws the whole glow once, and copies it cut at the arc's end with the round end anew", () => {
      const pen = recordingPen();
      const { r, made } = room();
      const painter = new Painter(pen, r);
      const drawList = list();
      painter.paint([glowOf(drawList.at(50, 50))]);
      // The picture: all six layers over the full arc, in drawing units shifted by the margin.
      expect(made).toHaveLength(1);
      const sprite = made[0]!.recorder.last();
      expect(sprite.map((p) => p.width)).toEqual(
        glowOf(drawList.at(50, 50)).strokes.map((s) => s.width),
      );
      for (const p of sprite) {
        expect(p.path).toEqual([["arc", 110, 110, 90, canvasAngle(135), canvasAngle(405), 0]]);
        expect(p.transform).toEqual([1, 0, 0, 1, 4, 4]);
        expect(p.style).toMatchObject({ vector: [20, 20, expect.closeTo(173.64, 2), 200] });
      }
      const [image, ...caps] = pen.recorder.last();
      expect(image!.kind).toBe("image");
      expect(image!.image!.rect).toEqual([-4, -4, 228, 228]);
      // Cut along the radius at 270° (9 o'clock): a wedge from 3 o'clock round to there.
      expect(image!.clips).toEqual([
        [
          ["moveTo", 110, 110],
          ["arc", 110, 110, 220, canvasAngle(90), canvasAngle(270), 0],
          ["closePath"],
        ],
      ]);
      // The round ends: a short piece of each layer up to the end, kept to the far side of the
      // cut. At 9 o'clock the arc heads up, so that is the square above the radius y = 110,
      // reaching 34 units each way from the end point (20, 110).
      expect(caps).toHaveLength(6);
      for (const p of caps) {
        expect(p.path).toEqual([["arc", 110, 110, 90, canvasAngle(269), canvasAngle(270), 0]]);
        expect(p.clips).toHaveLength(1);
        expect(p.clips[0]!.slice(0, 4).map(([, x, y]) => [x, y])).toEqual(
          [
            [54, 110],
            [-14, 110],
            [-14, 76],
            [54, 76],
          ].map(([x, y]) => [expect.closeTo(x!, 9), expect.closeTo(y!, 9)]),
        );
      }
      // Later redraws of the same glow copy the same picture; another deviation, or another
      // pixel size, draws its own.
      painter.paint([glowOf(drawList.at(60, 50))]);
      expect(made).toHaveLength(1);
      painter.paint([glowOf(drawList.at(95, 95))]);
      expect(made).toHaveLength(2);
      r.pixelsPerUnit = 2;
      painter.paint([glowOf(drawList.at(95, 95))]);
      expect(made).toHaveLength(3);
      expect(made[2]!.recorder.last()[0]!.transform).toEqual([2, 0, 0, 2, 8, 8]);
    });
  });

  it("fills the trace's area with its paint spread over the area's box", () => {
    const pen = recordingPen();
    const list = new TraceDrawList(table70, 70, { limit: LIMIT, sheen: "#e2e8f0" });
    const painter = new Painter(pen);
    painter.paint(list.at([50, 100, 75], GOOD!));
    const fills = pen.recorder.last().filter((p) => p.kind === "fill");
    const [area, dot] = fills;
    expect(area!.path).toEqual([
      ["moveTo", 0, 36],
      ["lineTo", 200, 0],
      ["lineTo", 400, 18],
      ["lineTo", 400, 72],
      ["lineTo", 0, 72],
      ["closePath"],
    ]);
    // The box runs from x 0 to 400 and from the highest point (y 0) down to 72.
    expect(area!.transform).toEqual([400, 0, 0, 72, 0, 0]);
    expect(dot!.path).toEqual([["arc", 400, 18, 3, 0, 2 * Math.PI, 0]]);
    expect(dot!.style).toBe(GOOD);
    // Strokes keep the transform of the surface: the box's transform was undone after the fill.
    for (const p of pen.recorder.last().filter((q) => q.kind === "stroke"))
      expect(p.transform).toEqual([1, 0, 0, 1, 0, 0]);
    // Each zone's segments in one stroke: 50→100 (mean 75, TOO_LOUD), 100→75 (87.5, TOO_LOUD).
    const red = pen.recorder.last().filter((p) => p.style === TOO_LOUD && p.width === 1.5);
    expect(red).toHaveLength(1);
    expect(red[0]!.path).toEqual([
      ["moveTo", 0, 36],
      ["lineTo", 200, 0],
      ["moveTo", 200, 0],
      ["lineTo", 400, 18],
    ]);
    // A flat history at 0 has an area of no height: nothing to fill.
    pen.clearRect(0, 0, 400, 72);
    painter.paint(list.at([0, 0, 0], SILENT!));
    expect(
      pen.recorder
        .last()
        .filter((p) => p.kind === "fill")
        .map((p) => p.style),
    ).toEqual([SILENT]);
  });
});
