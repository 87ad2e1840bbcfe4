// A row of 30 bars of rising height, drawn on a canvas. A new level repaints only when the
// number of lit bars changes; fed from the store, it does so without a React render. As boxes,
// every flip restyled and repainted bars with their glows and re-rendered the row in React,
// the largest single cost of a main-view redraw.

import { memo, useLayoutEffect, useMemo, useRef } from "react";
import { displayLevel } from "../engine/loudness";
import { subscribeViews, useMonitor, viewState } from "./useMonitor";
import { shownLevel } from "../engine/monitorStore";
import { buildZoneTable } from "../engine/zones";
import { barColors, litBarCount } from "./drawing/meterGeometry";
import { paintBars } from "./drawing/meterDrawing";
import { devicePixels, fitBackingStore, watchSize, whenSeenAnew } from "./drawing/canvasSurface";
import "./BarMeter.css";

export interface BarMeterProps {
  /** Plain level 0..100. */
  level: number;
}

/** The bars' canvas, repainted only when the lit count, the colours or the size moved. */
class BarCanvas {
  private readonly pen: CanvasRenderingContext2D | null;
  private colors: readonly string[] = [];
  private lit = 0;
  private width = 0;
  private height = 0;
  private drawnColors: readonly string[] | null = null;
  private drawnLit = -1;

  constructor(private readonly canvas: HTMLCanvasElement) {
    this.pen = canvas.getContext("2d");
  }

  setColors(colors: readonly string[]): void {
    this.colors = colors;
    this.redraw();
  }

  setLevel(level: number): void {
    this.lit = litBarCount(displayLevel(level));
    this.redraw();
  }

  /** The card's inside, in CSS pixels. */
  setSize(width: number, height: number): void {
    this.width = width;
    this.height = height;
    this.redraw();
  }

  redraw(): void {
    const { pen, canvas, width, height } = this;
    if (!pen || width <= 0 || height <= 0 || this.colors.length === 0) return;
    // Hidden, nobody sees a frame; showing again redraws.
    if (typeof document !== "undefined" && document.hidden) return;
    const resized = fitBackingStore(canvas, width, height, devicePixels());
    if (!resized && this.colors === this.drawnColors && this.lit === this.drawnLit) return;
    this.drawnColors = this.colors;
    this.drawnLit = this.lit;
    pen.setTransform(1, 0, 0, 1, 0, 0);
    pen.clearRect(0, 0, canvas.width, canvas.height);
    // The backing store's own scale: its size is whole pixels, the screen's ratio need not be.
    paintBars(
      pen,
      this.colors,
      this.lit,
      width,
      height,
      canvas.width / width,
      canvas.height / height,
    );
  }
}

/** null: the level comes straight from the store's view updates. */
const BarFigure = memo(function BarFigure({ level }: { level: number | null }) {
  const threshold = useMonitor((s) => s.threshold);
  const colors = useMemo(() => barColors(buildZoneTable(threshold)), [threshold]);
  const boxRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const bars = useRef<BarCanvas | null>(null);
  const fromStore = level === null;

  // Layout effects, so the first frame on screen already shows the bars.
  useLayoutEffect(() => {
    const b = new BarCanvas(canvasRef.current!);
    bars.current = b;
    const stopSize = watchSize(boxRef.current!, (w, h) => b.setSize(w, h));
    const stopShown = whenSeenAnew(() => b.redraw());
    return () => {
      stopShown();
      stopSize();
    };
  }, []);
  useLayoutEffect(() => bars.current!.setColors(colors), [colors]);
  useLayoutEffect(() => {
    if (level !== null) bars.current!.setLevel(level);
  }, [level]);
  useLayoutEffect(() => {
    if (!fromStore) return;
    const b = bars.current!;
    b.setLevel(shownLevel(viewState()));
    return subscribeViews((s) => b.setLevel(shownLevel(s)));
  }, [fromStore]);

  return (
    <div ref={boxRef} className="bar-meter">
      <canvas ref={canvasRef} className="bar-meter__canvas" aria-hidden="true" />
    </div>
  );
});

export const BarMeter = memo(function BarMeter({ level }: BarMeterProps) {
  return <BarFigure level={level} />;
});

/** The bars with their level read from the store: a new level causes no React render. */
export const StoreBarMeter = memo(function StoreBarMeter() {
  return <BarFigure level={null} />;
});
