// For tests: a stand-in 2D context that records what would be painted, since the test DOM has
// no canvas. Each clearRect starts a new frame; each stroke or fill keeps the path built since
// the last beginPath with the state it was painted in.

import { vi } from "vitest";

export interface RecordedGradient {
  vector: [number, number, number, number];
  stops: [number, string][];
}

export type PathStep = [string, ...number[]];

export interface Painted {
  kind: "stroke" | "fill" | "image" | "text";
  path: PathStep[];
  style: string | RecordedGradient;
  alpha: number;
  width: number;
  cap: string;
  dash: number[];
  /** The transform in force: a, b, c, d, e, f. */
  transform: number[];
  /** The clip paths in force, outermost first. */
  clips: PathStep[][];
  /** For an image: what was drawn, and where. */
  image?: { source: unknown; rect: number[] };
  /** For a text: what was written, where, and in which font and alignment. */
  text?: { value: string; x: number; y: number; font: string; align: string };
}

export interface Recorder {
  frames: Painted[][];
  /** The last frame's paints. */
  last(): Painted[];
  gradientsMade: number;
}

type Matrix = [number, number, number, number, number, number];

function multiply(m: Matrix, n: Matrix): Matrix {
  return [
    m[0] * n[0] + m[2] * n[1],
    m[1] * n[0] + m[3] * n[1],
    m[0] * n[2] + m[2] * n[3],
    m[1] * n[2] + m[3] * n[3],
    m[0] * n[4] + m[2] * n[5] + m[4],
    m[1] * n[4] + m[3] * n[5] + m[5],
  ];
}

export function recordingPen(): CanvasRenderingContext2D & { recorder: Recorder } {
  const recorder: Recorder = {
    frames: [],
    last() {
      return this.frames[this.frames.length - 1] ?? [];
    },
    gradientsMade: 0,
  };
  let path: PathStep[] = [];
  let dash: number[] = [];
  let transform: Matrix = [1, 0, 0, 1, 0, 0];
  let clips: PathStep[][] = [];
  const saved: { transform: Matrix; clips: PathStep[][]; alpha: number }[] = [];
  const pen = {
    recorder,
    strokeStyle: "#000000" as string | RecordedGradient,
    fillStyle: "#000000" as string | RecordedGradient,
    globalAlpha: 1,
    lineWidth: 1,
    lineCap: "butt",
    lineJoin: "miter",
    miterLimit: 10,
    font: "10px sans-serif",
    textAlign: "start",
    clearRect() {
      recorder.frames.push([]);
    },
    setTransform(a: number, b: number, c: number, d: number, e: number, f: number) {
      transform = [a, b, c, d, e, f];
    },
    transform(a: number, b: number, c: number, d: number, e: number, f: number) {
      transform = multiply(transform, [a, b, c, d, e, f]);
    },
    save() {
      saved.push({ transform, clips, alpha: pen.globalAlpha });
    },
    restore() {
      const state = saved.pop();
      if (!state) return;
      ({ transform, clips } = state);
      pen.globalAlpha = state.alpha;
    },
    clip() {
      clips = [...clips, [...path]];
    },
    drawImage(source: unknown, x: number, y: number, w: number, h: number) {
      paint("image", { image: { source, rect: [x, y, w, h] } });
    },
    fillText(value: string, x: number, y: number) {
      paint("text", { text: { value, x, y, font: pen.font, align: pen.textAlign } });
    },
    setLineDash(segments: number[]) {
      dash = [...segments];
    },
    beginPath() {
      path = [];
    },
    moveTo: (x: number, y: number) => path.push(["moveTo", x, y]),
    lineTo: (x: number, y: number) => path.push(["lineTo", x, y]),
    arc: (x: number, y: number, r: number, a0: number, a1: number, ccw = false) =>
      path.push(["arc", x, y, r, a0, a1, ccw ? 1 : 0]),
    closePath: () => path.push(["closePath"]),
    createLinearGradient(x0: number, y0: number, x1: number, y1: number) {
      recorder.gradientsMade++;
      const g: RecordedGradient & { addColorStop(o: number, c: string): void } = {
        vector: [x0, y0, x1, y1],
        stops: [],
        addColorStop(o, c) {
          g.stops.push([o, c]);
        },
      };
      return g;
    },
    stroke() {
      paint("stroke");
    },
    fill() {
      paint("fill");
    },
  };
  function paint(kind: Painted["kind"], extra: Pick<Painted, "image" | "text"> = {}) {
    if (recorder.frames.length === 0) recorder.frames.push([]);
    recorder.frames[recorder.frames.length - 1]!.push({
      kind,
      path: [...path],
      style: kind === "stroke" ? pen.strokeStyle : pen.fillStyle,
      alpha: pen.globalAlpha,
      width: pen.lineWidth,
      cap: pen.lineCap,
      dash: [...dash],
      transform: [...transform],
      clips,
      ...extra,
    });
  }
  return pen as unknown as CanvasRenderingContext2D & { recorder: Recorder };
}

/**
 * Gives every canvas of the test DOM a recording context; `recorderOf` finds a canvas's.
 * Call in beforeEach; vi.restoreAllMocks undoes it.
 */
export function recordCanvases(): (canvas: Element | null) => Recorder {
  const pens = new Map<Element, ReturnType<typeof recordingPen>>();
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function (
    this: HTMLCanvasElement,
  ) {
    let pen = pens.get(this);
    if (!pen) {
      pen = recordingPen();
      pens.set(this, pen);
    }
    return pen;
  } as unknown as typeof HTMLCanvasElement.prototype.getContext);
  return (canvas) => {
    const pen = canvas && pens.get(canvas);
    if (!pen) throw new Error("no context was asked of this canvas");
    return pen.recorder;
  };
}
