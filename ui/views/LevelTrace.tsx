// Line chart of the recent levels on the plain scale, with the limit line, drawn on a canvas
// stretched over the box as the drawing's 400 × 72 units; the limit's label lies over it as SVG
// text stretched the same way. A new history redraws the canvas only; fed from the store, it
// does so without a React render.

import { memo, useLayoutEffect, useMemo, useRef } from "react";
import { useTranslation } from "react-i18next";
import type { Zone, ZoneTable } from "../engine/types";
import { buildZoneTable, classifyZone } from "../engine/zones";
import { TRACE_HEIGHT, TRACE_WIDTH, traceY } from "./meterGeometry";
import { Painter, TraceDrawList } from "./meterDrawing";
import { devicePixels, fitBackingStore, themeColor, whenShown } from "./canvasSurface";
import { subscribeViews, viewState } from "./useMonitor";
import "./LevelTrace.css";

export interface LevelTraceProps {
  /** Recent levels, oldest first. */
  history: readonly number[];
  threshold: number;
}

function currentZone(history: readonly number[], table: ZoneTable): Zone {
  // The shared classifier with the newest level: the store has just classified the same
  // value, so this agrees with it and leaves the classifier where it was.
  return history.length > 0 ? classifyZone(history[history.length - 1]!) : table[0];
}

const NO_HISTORY: readonly number[] = Object.freeze([]);

/** The trace's canvas, drawn imperatively, only when the history, the table or the size moved. */
class TraceCanvas {
  private readonly pen: CanvasRenderingContext2D | null;
  private readonly painter: Painter | null;
  private readonly palette: { limit: string; sheen: string };
  private list: TraceDrawList | null = null;
  private table: ZoneTable | null = null;
  private history: readonly number[] = NO_HISTORY;
  private zone: Zone | null = null;
  private width = 0;
  private height = 0;
  private drawnList: TraceDrawList | null = null;
  private drawnHistory: readonly number[] | null = null;

  constructor(private readonly canvas: HTMLCanvasElement) {
    this.pen = canvas.getContext("2d");
    this.painter = this.pen && new Painter(this.pen);
    this.palette = {
      limit: themeColor(canvas, "--zone-too-loud"),
      sheen: themeColor(canvas, "--text-primary"),
    };
  }

  setTable(table: ZoneTable, threshold: number): void {
    this.table = table;
    this.list = new TraceDrawList(table, threshold, this.palette);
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

  /** The box's inside, in CSS pixels. */
  setSize(width: number, height: number): void {
    this.width = width;
    this.height = height;
    this.redraw();
  }

  redraw(): void {
    const { pen, painter, list, zone } = this;
    if (!pen || !painter || !list || !zone || this.width <= 0 || this.height <= 0) return;
    if (typeof document !== "undefined" && document.hidden) return;
    const resized = fitBackingStore(this.canvas, this.width, this.height, devicePixels());
    if (!resized && list === this.drawnList && this.history === this.drawnHistory) return;
    this.drawnList = list;
    this.drawnHistory = this.history;
    const { width, height } = this.canvas;
    pen.setTransform(1, 0, 0, 1, 0, 0);
    pen.clearRect(0, 0, width, height);
    // Stretched like the drawing it replaces: line widths and the dot follow each axis's scale.
    pen.setTransform(width / TRACE_WIDTH, 0, 0, height / TRACE_HEIGHT, 0, 0);
    pen.lineJoin = "miter";
    pen.miterLimit = 4;
    painter.paint(list.at(this.history, zone.color));
  }
}

const LimitLabel = memo(function LimitLabel({ threshold }: { threshold: number }) {
  const { t } = useTranslation();
  return (
    <text
      className="level-trace__limit"
      x={TRACE_WIDTH - 4}
      y={traceY(threshold) - 3}
      textAnchor="end"
    >
      {t("wave.limit")}
    </text>
  );
});

interface TraceFigureProps {
  /** null: the history comes straight from the store's view updates. */
  history: readonly number[] | null;
  threshold: number;
}

const TraceFigure = memo(function TraceFigure({ history, threshold }: TraceFigureProps) {
  const table = useMemo(() => buildZoneTable(threshold), [threshold]);
  const boxRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const trace = useRef<TraceCanvas | null>(null);
  const fromStore = history === null;

  useLayoutEffect(() => {
    const box = boxRef.current!;
    const t = new TraceCanvas(canvasRef.current!);
    trace.current = t;
    t.setSize(box.clientWidth, box.clientHeight);
    const stop = whenShown(() => t.redraw());
    if (typeof ResizeObserver === "undefined") return stop;
    const watch = new ResizeObserver((entries) => {
      const r = entries[entries.length - 1]!.contentRect;
      t.setSize(r.width, r.height);
    });
    watch.observe(box);
    return () => {
      stop();
      watch.disconnect();
    };
  }, []);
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
        {/* The label lies under the lines, as it did in the drawing's layer order. */}
        <svg
          className="level-trace__svg"
          viewBox={`0 0 ${TRACE_WIDTH} ${TRACE_HEIGHT}`}
          preserveAspectRatio="none"
          aria-hidden="true"
        >
          <LimitLabel threshold={threshold} />
        </svg>
        <canvas ref={canvasRef} className="level-trace__canvas" aria-hidden="true" />
      </div>
    </div>
  );
});

export const LevelTrace = memo(function LevelTrace({ history, threshold }: LevelTraceProps) {
  return <TraceFigure history={history} threshold={threshold} />;
});

/** The trace with its history read from the store: a new history causes no React render. */
export const StoreLevelTrace = memo(function StoreLevelTrace({ threshold }: { threshold: number }) {
  return <TraceFigure history={null} threshold={threshold} />;
});
