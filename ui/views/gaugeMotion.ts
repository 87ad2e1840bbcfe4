// The gauge's shake (too loud) and pulse (good, while monitoring), drawn in the view's own
// redraws. As CSS animations they had the engine repaint the whole gauge on every display
// frame, twice as often as anything else in the view; here each redraw, which comes anyway while
// monitoring, shows the motion where the animation would stand at that moment.

import { useEffect, useReducer, useRef } from "react";
import { easeInOut } from "./easing";
import { VIEW_FRAME_MS } from "./useMonitor";

export type GaugeMotion = "shake" | "pulse";

interface Keyframes {
  periodMs: number;
  /** Offsets 0..1 of the cycle and the value there; each step eases in and out. */
  frames: readonly (readonly [number, number])[];
  css(value: number): string;
}

const MOTIONS: Record<GaugeMotion, Keyframes> = {
  shake: {
    periodMs: 300,
    frames: [
      [0, 0],
      [0.2, -4],
      [0.4, 4],
      [0.6, -3],
      [0.8, 3],
      [1, 0],
    ],
    css: (px) => `translateX(${px.toFixed(2)}px)`,
  },
  pulse: {
    periodMs: 2000,
    frames: [
      [0, 1],
      [0.5, 1.02],
      [1, 1],
    ],
    css: (scale) => `scale(${scale.toFixed(4)})`,
  },
};

/** The motion's value `elapsedMs` after it began. */
export function motionValue(motion: GaugeMotion, elapsedMs: number): number {
  const { periodMs, frames } = MOTIONS[motion];
  const t = (((elapsedMs % periodMs) + periodMs) % periodMs) / periodMs;
  let i = 1;
  while (i < frames.length - 1 && frames[i]![0] <= t) i++;
  const [t0, v0] = frames[i - 1]!;
  const [t1, v1] = frames[i]!;
  return v0 + (v1 - v0) * easeInOut((t - t0) / (t1 - t0));
}

let reducedMotion: MediaQueryList | null | undefined;

function prefersReducedMotion(): boolean {
  if (reducedMotion === undefined) {
    reducedMotion =
      typeof matchMedia === "function" ? matchMedia("(prefers-reduced-motion: reduce)") : null;
  }
  return reducedMotion?.matches ?? false;
}

// While monitoring, the store's redraws come one view period apart; the motion's own redraw
// waits a little longer, so that it stands in only when those stop (a level that holds still)
// instead of racing them and doubling the redraws.
const OWN_REDRAW_MS = VIEW_FRAME_MS * 1.25;

/**
 * The transform that shows `motion` now, or undefined for none. While a motion runs and no other
 * redraw comes, one more comes a little after a view period.
 */
export function useGaugeMotion(motion: GaugeMotion | null): string | undefined {
  const began = useRef<{ motion: GaugeMotion | null; at: number }>({ motion: null, at: 0 });
  const now = performance.now();
  if (began.current.motion !== motion) began.current = { motion, at: now };
  const moving = motion !== null && !prefersReducedMotion();
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    if (!moving) return;
    const id = setTimeout(redraw, OWN_REDRAW_MS);
    return () => clearTimeout(id);
  });
  return moving ? MOTIONS[motion].css(motionValue(motion, now - began.current.at)) : undefined;
}
