// Easing of a live figure done in the redraws themselves. While monitoring, views redraw at a
// steady pace; a CSS transition between two redraws would make the engine paint every display
// frame again. Here each redraw shows where the transition would stand at that moment, so the
// motion looks the same and costs no paint beyond the redraws that happen anyway.

import { useEffect, useReducer, useRef } from "react";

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

/** A value that moves to each new target over `ms`, from wherever it stands when retargeted. */
export class EasedValue {
  private from: number;
  private to: number;
  private start = 0;

  constructor(
    value: number,
    private readonly ms: number,
  ) {
    this.from = value;
    this.to = value;
  }

  /** The value at time `now` (ms) on the way to `target`. */
  at(target: number, now: number): number {
    if (target !== this.to) {
      this.from = this.value(now);
      this.to = target;
      this.start = now;
    }
    return this.value(now);
  }

  /** Milliseconds until the value reaches its target; 0 once it has. */
  remaining(now: number): number {
    return this.from === this.to ? 0 : Math.max(0, this.start + this.ms - now);
  }

  private value(now: number): number {
    const p = easeOut((now - this.start) / this.ms);
    if (p >= 1) this.from = this.to;
    return this.from + (this.to - this.from) * p;
  }
}

/**
 * `target` eased over `ms` for display. Redraws that come anyway show the motion; if none comes
 * before the motion ends, one more redraw shows the end.
 */
export function useEased(target: number, ms: number): number {
  const eased = useRef<EasedValue | null>(null);
  eased.current ??= new EasedValue(target, ms);
  const now = performance.now();
  const value = eased.current.at(target, now);
  const left = eased.current.remaining(now);
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    if (left <= 0) return;
    const id = setTimeout(redraw, left);
    return () => clearTimeout(id);
  });
  return value;
}
