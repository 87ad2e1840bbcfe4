// Line chart of the recent levels on the plain scale, with the limit line and its label, drawn on
// a canvas stretched over the box as the drawing's 400 × 72 units. A new history redraws the
// canvas only; fed from the store, it does so without a React render.

import { memo, useLayoutEffect, useMemo, useRef } from "react";
import { useTranslation } from "react-i18next";
import type { Zone, ZoneTable } from "../engine/types";
import { buildZoneTable, classifyZone } from "../engine/zones";
import { TRACE_HEIGHT, TRACE_WIDTH, traceY } from "./drawing/meterGeometry";
import { Painter, TraceDrawList } from "./drawing/meterDrawing";
import { offscreenCanvas, themeColor } from "./drawing/canvasSurface";
import { MeterCanvas, useMeterCanvas } from "./meterCanvas";
import { subscribeViews, useMonitor, viewState } from "./useMonitor";
import "./LevelTrace.css";

/** Without a history and a limit, the trace shows the store's. */
export type LevelTraceProps =
  | {
      /** Recent levels, oldest first. */
      history: readonly number[];
      threshold: number;
    }
  | { history?: undefined; threshold?: undefined };

function currentZone(history: readonly number[], table: ZoneTable): Zone {
  // The shared classifier with the newest level: the store has just classified the same
  // value, so this agrees with it and leaves the classifier where it was.
  return history.length > 0 ? classifyZone(history[history.length - 1]!) : table[0];
}

const NO_HISTORY: readonly number[] = Object.freeze([]);

/** The limit's label: monospace 8 units, semi-bold, in the limit's colour at 70 %. */
const LABEL_WEIGHT = 600;
const LABEL_SIZE = 8;
const LABEL_ALPHA = 0.7;

/** The trace's canvas, drawn imperatively, only when the history, the table or the size moved. */
class TraceCanvas extends MeterCanvas {
  private readonly painter: Painter | null;
  private readonly palette: { limit: string; sheen: string };
  private readonly labelFont: string;
  private list: TraceDrawList | null = null;
  private table: ZoneTable | null = null;
  private threshold = 0;
  private label = "";
  // The label under the lines, written once per size, limit and text and copied: writing text
  // costs a lot more than copying its picture.
  private labelPicture: { key: string; source: CanvasImageSource } | null = null;
  private history: readonly number[] = NO_HISTORY;
  private zone: Zone | null = null;
  private drawnList: TraceDrawList | null = null;
  private drawnHistory: readonly number[] | null = null;

  constructor(canvas: HTMLCanvasElement) {
    super(canvas);
    this.painter = this.pen && new Painter(this.pen);
    this.palette = {
      limit: themeColor(canvas, "--zone-too-loud"),
      sheen: themeColor(canvas, "--text-primary"),
    };
    this.labelFont = `${LABEL_WEIGHT} ${LABEL_SIZE}px ${themeColor(canvas, "--font-mono")}`;
  }

  setTable(table: ZoneTable, threshold: number): void {
    this.table = table;
    this.threshold = threshold;
    this.list = new TraceDrawList(table, threshold, this.palette);
    this.redraw();
  }

  setLabel(text: string): void {
    if (text === this.label) return;
    this.label = text;
    this.drawnList = null;
    this.redraw();
  }

  /** A font that has finished loading may change how the label looks. */
  refreshLabel(): void {
    this.labelPicture = null;
    this.drawnList = null;
    this.redraw();
  }

  setHistory(history: readonly number[]): void {
    if (history !== this.history || !this.zone) {
      this.history = history;
      // Asked once per new history, not on every redraw.
      this.zone = currentZone(history, this.table!);
    }
    this.redraw();
  }

  protected override ready(): boolean {
    return this.painter !== null && this.list !== null && this.zone !== null;
  }

  protected override upToDate(): boolean {
    return this.list === this.drawnList && this.history === this.drawnHistory;
  }

  protected override paint(pen: CanvasRenderingContext2D): void {
    const list = this.list!;
    this.drawnList = list;
    this.drawnHistory = this.history;
    const { width, height } = this.canvas;
    const label = this.labelImage(width, height);
    if (label) pen.drawImage(label, 0, 0, width, height);
    // Stretched like the drawing it replaces: line widths and the dot follow each axis's scale.
    pen.setTransform(width / TRACE_WIDTH, 0, 0, height / TRACE_HEIGHT, 0, 0);
    pen.lineJoin = "miter";
    pen.miterLimit = 4;
    this.painter!.paint(list.at(this.history, this.zone!.color));
  }

  private labelImage(width: number, height: number): CanvasImageSource | null {
    if (this.label === "") return null;
    const key = `${width}x${height} ${this.threshold} ${this.label}`;
    if (this.labelPicture?.key === key) return this.labelPicture.source;
    const made = offscreenCanvas(width, height);
    if (!made) return null;
    const { pen } = made;
    // Placed in the drawing's units, but written at the screen's own scale on both axes: text
    // stretched with the drawing grew wide and flat in a wide window.
    const dpr = width / this.width;
    pen.setTransform(dpr, 0, 0, dpr, 0, 0);
    pen.font = this.labelFont;
    pen.fillStyle = this.palette.limit;
    pen.globalAlpha = LABEL_ALPHA;
    pen.textAlign = "end";
    pen.fillText(
      this.label,
      ((TRACE_WIDTH - 4) / TRACE_WIDTH) * this.width,
      ((traceY(this.threshold) - 3) / TRACE_HEIGHT) * this.height,
    );
    this.labelPicture = { key, source: made.source };
    return made.source;
  }
}

interface TraceFigureProps {
  /** null: the history comes straight from the store's view updates. */
  history: readonly number[] | null;
  threshold: number;
}

const TraceFigure = memo(function TraceFigure({ history, threshold }: TraceFigureProps) {
  const { t: translate } = useTranslation();
  const label = translate("wave.limit");
  const table = useMemo(() => buildZoneTable(threshold), [threshold]);
  const boxRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const trace = useMeterCanvas(() => new TraceCanvas(canvasRef.current!), boxRef);
  const fromStore = history === null;

  useLayoutEffect(() => {
    const t = trace.current!;
    // The page's fonts may still be loading; the label is written again once they are in.
    const fonts = typeof document !== "undefined" ? document.fonts : undefined;
    let live = true;
    const fontsIn = () => {
      if (live) t.refreshLabel();
    };
    fonts?.addEventListener("loadingdone", fontsIn);
    void fonts?.ready.then(fontsIn);
    return () => {
      live = false;
      fonts?.removeEventListener("loadingdone", fontsIn);
    };
  }, []);
  useLayoutEffect(() => trace.current!.setLabel(label), [label]);
  useLayoutEffect(() => trace.current!.setTable(table, threshold), [table, threshold]);
  useLayoutEffect(() => {
    if (history !== null) trace.current!.setHistory(history);
  }, [history]);
  useLayoutEffect(() => {
    if (!fromStore) return;
    const t = trace.current!;
    t.setHistory(viewState().history);
    return subscribeViews((s) => t.setHistory(s.history));
  }, [fromStore]);

  return (
    <div className="level-trace">
      <div ref={boxRef} className="level-trace__box">
        <canvas ref={canvasRef} className="level-trace__canvas" aria-hidden="true" />
      </div>
    </div>
  );
});

/** The store's limit; the history comes from the store's view updates, without a React render. */
function TraceFromStore() {
  const threshold = useMonitor((s) => s.threshold);
  return <TraceFigure history={null} threshold={threshold} />;
}

export const LevelTrace = memo(function LevelTrace(props: LevelTraceProps) {
  return props.history === undefined ? (
    <TraceFromStore />
  ) : (
    <TraceFigure history={props.history} threshold={props.threshold} />
  );
});
