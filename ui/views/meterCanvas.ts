// What the gauge, the bars and the trace share: a picture drawn imperatively, outside React, and
// painted only when it can be seen and would look different, so that a level that changes
// nothing on screen costs no paint.

import { useLayoutEffect, useRef, type RefObject } from "react";
import { devicePixels, fitBackingStore, watchSize, whenSeenAnew } from "./drawing/canvasSurface";

/**
 * A meter's canvas. Its setters keep what it is to show and call `redraw`, which paints only
 * while the page is seen, and only when the backing store had to be fitted anew to the size at
 * the screen's pixels (which clears it) or the canvas no longer shows what the meter holds.
 */
export abstract class MeterCanvas {
  protected readonly pen: CanvasRenderingContext2D | null;

  /** `width` × `height`: the picture's size in CSS pixels; 0 until its box is measured. */
  constructor(
    protected readonly canvas: HTMLCanvasElement,
    protected width = 0,
    protected height = 0,
  ) {
    this.pen = canvas.getContext("2d");
  }

  /** The box's inside, in CSS pixels. */
  setSize(width: number, height: number): void {
    this.width = width;
    this.height = height;
    this.redraw();
  }

  redraw(): void {
    // Hidden, nobody sees a frame; showing again redraws.
    if (typeof document !== "undefined" && document.hidden) return;
    this.update();
  }

  /** Stops what the meter runs by itself. */
  dispose(): void {}

  /** A redraw while the page is seen. */
  protected update(): void {
    this.paintIfStale();
  }

  protected paintIfStale(): void {
    const { pen, canvas, width, height } = this;
    if (!pen || width <= 0 || height <= 0 || !this.ready()) return;
    const dpr = devicePixels();
    if (!fitBackingStore(canvas, width, height, dpr) && this.upToDate()) return;
    pen.setTransform(1, 0, 0, 1, 0, 0);
    pen.clearRect(0, 0, canvas.width, canvas.height);
    this.paint(pen, dpr);
  }

  /** Whether the meter holds all that its picture needs. */
  protected abstract ready(): boolean;

  /** Whether the canvas shows what the meter holds now. */
  protected abstract upToDate(): boolean;

  /** Paints the cleared canvas, at `dpr` device pixels a CSS pixel, and notes what it shows. */
  protected abstract paint(pen: CanvasRenderingContext2D, dpr: number): void;
}

/**
 * The meter `make` builds once its elements are in the page, sized to `box` where the picture
 * fills one, and drawn anew whenever the page is seen anew. A layout effect, so the first frame
 * on screen already shows the meter; the effects that feed it must come after this call.
 */
export function useMeterCanvas<M extends MeterCanvas>(
  make: () => M,
  box?: RefObject<HTMLElement | null>,
): RefObject<M | null> {
  const meter = useRef<M | null>(null);
  useLayoutEffect(() => {
    const m = make();
    meter.current = m;
    const stopSize = box && watchSize(box.current!, (w, h) => m.setSize(w, h));
    const stopShown = whenSeenAnew(() => m.redraw());
    return () => {
      stopShown();
      stopSize?.();
      m.dispose();
    };
  }, []);
  return meter;
}
