// Easing of a live figure done in the redraws themselves. While monitoring, views redraw at a
// steady pace; a CSS transition between two redraws would make the engine paint every display
// frame again. Here each redraw shows where the transition would stand at that moment, so the
// motion looks the same and costs no paint beyond the redraws that happen anyway.

import { useCallback, useRef, useSyncExternalStore } from "react";
import { subscribeViews, VIEW_FRAME_MS } from "../useMonitor";

/**
 * While monitoring runs, the views redraw together one view period apart, and the window is
 * painted once for all of them. A motion that redrew on its own timer would add paints between
 * those; a motion's next step therefore comes with the views' next redraw, and only if none
 * comes for a little longer than a view period (monitoring paused or stopped, a level that holds
 * still while hidden from the views) from a timer.
 */
export const OWN_REDRAW_MS = VIEW_FRAME_MS * 1.25;

/**
 * Redraws the calling component with the views' redraws while `moving`, as described above.
 * A step comes through the same binding as the store's own changes, so React draws it with
 * them before the frame is painted; a step queued as an ordinary state update would land in a
 * task of its own after that frame and cost a second paint, which for the main column's
 * background is the whole window.
 */
export function usePacedRedraw(moving: boolean): void {
  const steps = useRef(0);
  const subscribe = useCallback(
    (redraw: () => void) => {
      if (!moving) return () => {};
      // Each step, from the views or from the timer, puts the timer a period after it.
      const step = () => {
        clearTimeout(timer);
        timer = setTimeout(step, OWN_REDRAW_MS);
        steps.current++;
        redraw();
      };
      let timer = setTimeout(step, OWN_REDRAW_MS);
      const stop = subscribeViews(step);
      return () => {
        stop();
        clearTimeout(timer);
      };
    },
    [moving],
  );
  useSyncExternalStore(subscribe, () => steps.current);
}

/** A CSS cubic-bezier(x1, y1, x2, y2) timing function: progress for a time fraction 0..1. */
export function cubicBezier(x1: number, y1: number, x2: number, y2: number): (t: number) => number {
  const x = (s: number) => 3 * (1 - s) * (1 - s) * s * x1 + 3 * (1 - s) * s * s * x2 + s * s * s;
  const y = (s: number) => 3 * (1 - s) * (1 - s) * s * y1 + 3 * (1 - s) * s * s * y2 + s * s * s;
  return (t) => {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // x rises from 0 to 1 for the curves CSS allows: halve the interval until it is far below
    // a pixel's worth.
    let lo = 0;
    let hi = 1;
    for (let i = 0; i < 24; i++) {
      const mid = (lo + hi) / 2;
      if (x(mid) < t) lo = mid;
      else hi = mid;
    }
    return y((lo + hi) / 2);
  };
}

/** CSS `ease-out`. */
export const easeOut = cubicBezier(0, 0, 0.58, 1);
/** CSS `ease-in-out`. */
export const easeInOut = cubicBezier(0.42, 0, 0.58, 1);
/** CSS `ease`. */
export const ease = cubicBezier(0.25, 0.1, 0.25, 1);

/**
 * A value that moves to each new target over `ms` on `curve`, from wherever it stands when
 * retargeted; `mix` gives the value part of the way between two. Nothing to move from or to
 * (null) shows the target at once.
 */
class Tween<T> {
  private from: T | null;
  private to: T | null;
  private start = 0;

  constructor(
    value: T | null,
    private readonly ms: number,
    private readonly curve: (t: number) => number,
    private readonly mix: (from: T, to: T, p: number) => T,
  ) {
    this.from = value;
    this.to = value;
  }

  /** The value at time `now` (ms) on the way to `target`. */
  at(target: T | null, now: number): T | null {
    if (target !== this.to) {
      this.from = this.to === null || target === null ? target : this.value(now);
      this.to = target;
      this.start = now;
    }
    return this.value(now);
  }

  /** Milliseconds until the value reaches its target; 0 once it has. */
  remaining(now: number): number {
    return this.from === this.to ? 0 : Math.max(0, this.start + this.ms - now);
  }

  private value(now: number): T | null {
    if (this.from === null || this.to === null) return this.to;
    const p = this.curve((now - this.start) / this.ms);
    if (p >= 1) this.from = this.to;
    return this.mix(this.from, this.to, p);
  }
}

const lerp = (from: number, to: number, p: number) => from + (to - from) * p;

/** A number that moves to each new target over `ms` (CSS `ease-out`). */
export class EasedValue extends Tween<number> {
  constructor(value: number, ms: number) {
    super(value, ms, easeOut, lerp);
  }

  override at(target: number, now: number): number {
    return super.at(target, now)!;
  }
}

/** The value of the tween `make` gives (once) for display, stepping with the views' redraws
 * until it stands. */
function useTween<T>(make: () => Tween<T>, target: T | null): T | null {
  const tween = useRef<Tween<T> | null>(null);
  tween.current ??= make();
  const now = performance.now();
  const value = tween.current.at(target, now);
  usePacedRedraw(tween.current.remaining(now) > 0);
  return value;
}

/**
 * `target` eased over `ms` for display, stepping with the views' redraws until it stands.
 */
export function useEased(target: number, ms: number): number {
  return useTween(() => new EasedValue(target, ms), target)!;
}

/** #rrggbb or #rrggbbaa as red, green, blue and alpha, 0 to 255 each. */
const channels = (hex: string): [number, number, number, number] => [
  parseInt(hex.slice(1, 3), 16),
  parseInt(hex.slice(3, 5), 16),
  parseInt(hex.slice(5, 7), 16),
  hex.length > 7 ? parseInt(hex.slice(7, 9), 16) : 255,
];

/** A colour channel or alpha 0..255 as two hexadecimal digits. */
export const hex2 = (n: number) => Math.round(n).toString(16).padStart(2, "0");

/**
 * The colour `p` of the way from `from` to `to` (#rrggbb or #rrggbbaa), mixed as CSS mixes
 * colours in a transition: with the colour channels weighted by their alpha.
 */
export function mixColor(from: string, to: string, p: number): string {
  if (p <= 0) return from;
  if (p >= 1) return to;
  const a = channels(from);
  const b = channels(to);
  const alpha = a[3] + (b[3] - a[3]) * p;
  const rgb = [0, 1, 2].map((i) =>
    alpha === 0 ? 0 : (a[i]! * a[3] + (b[i]! * b[3] - a[i]! * a[3]) * p) / alpha,
  );
  const shownAlpha = Math.round(alpha);
  return `#${rgb.map(hex2).join("")}${shownAlpha === 255 ? "" : hex2(shownAlpha)}`;
}

/**
 * A colour that fades to each new target over `ms` with CSS `ease`, from the colour it shows
 * when retargeted. Nothing to fade from (null before or after) shows the target at once.
 */
export class FadedColor extends Tween<string> {
  constructor(color: string | null, ms: number) {
    super(color, ms, ease, mixColor);
  }
}

/**
 * `target` faded over `ms` for display, in the views' redraws. A CSS transition would repaint
 * whatever the colour lies under on every display frame of the fade; for the main column's
 * background that is the whole window.
 */
export function useFadedColor(target: string | null, ms: number): string | null {
  return useTween(() => new FadedColor(target, ms), target);
}
