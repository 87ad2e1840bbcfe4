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
import { MeterCanvas, useMeterCanvas } from "./meterCanvas";
import "./BarMeter.css";

export interface BarMeterProps {
  /** Plain level 0..100; without it, the level comes straight from the store's view updates. */
  level?: number;
}

/** The bars' canvas, repainted only when the lit count, the colours or the size moved. */
class BarCanvas extends MeterCanvas {
  private colors: readonly string[] = [];
  private lit = 0;
  private drawnColors: readonly string[] | null = null;
  private drawnLit = -1;

  setColors(colors: readonly string[]): void {
    this.colors = colors;
    this.redraw();
  }

  setLevel(level: number): void {
    this.lit = litBarCount(displayLevel(level));
    this.redraw();
  }

  protected override ready(): boolean {
    return this.colors.length > 0;
  }

  protected override upToDate(): boolean {
    return this.colors === this.drawnColors && this.lit === this.drawnLit;
  }

  protected override paint(pen: CanvasRenderingContext2D): void {
    const { canvas, width, height } = this;
    this.drawnColors = this.colors;
    this.drawnLit = this.lit;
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

export const BarMeter = memo(function BarMeter({ level }: BarMeterProps) {
  const threshold = useMonitor((s) => s.threshold);
  const colors = useMemo(() => barColors(buildZoneTable(threshold)), [threshold]);
  const boxRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const bars = useMeterCanvas(() => new BarCanvas(canvasRef.current!), boxRef);
  const fromStore = level === undefined;

  useLayoutEffect(() => bars.current!.setColors(colors), [colors]);
  useLayoutEffect(() => {
    if (level !== undefined) bars.current!.setLevel(level);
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
