// The gauge's shake (too loud) and pulse (good, while monitoring), drawn in the gauge's own
// redraws. As CSS animations they had the engine repaint the whole gauge on every display
// frame, twice as often as anything else in the view; here each redraw, which comes anyway while
// monitoring, shows the motion where the animation would stand at that moment.

import { easeInOut } from "./easing";
import { VIEW_FRAME_MS } from "./useMonitor";

export type GaugeMotion = "shake" | "pulse";

interface Keyframes {
  periodMs: number;
  /** Offsets 0..1 of the cycle and the value there; each step eases in and out. */
  frames: readonly (readonly [number, number])[];
  /** Steps of the value that can be told apart on screen. */
  step: number;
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
    step: 0.01,
    css: (px) => `translateX(${px.toFixed(2)}px)`,
  },
  pulse: {
    periodMs: 2000,
    frames: [
      [0, 1],
      [0.5, 1.02],
      [1, 1],
    ],
    step: 0.0001,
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

export function prefersReducedMotion(): boolean {
  if (reducedMotion === undefined) {
    reducedMotion =
      typeof matchMedia === "function" ? matchMedia("(prefers-reduced-motion: reduce)") : null;
  }
  return reducedMotion?.matches ?? false;
}

// While monitoring, the store's redraws come one view period apart; the motion's own redraw
// waits a little longer, so that it stands in only when those stop (a level that holds still)
// instead of racing them and doubling the redraws.
export const OWN_REDRAW_MS = VIEW_FRAME_MS * 1.25;

/** The motion's value `elapsedMs` after it began, in the steps the screen shows. */
export function shownMotionValue(motion: GaugeMotion, elapsedMs: number): number {
  const { step } = MOTIONS[motion];
  return Math.round(motionValue(motion, elapsedMs) / step) * step;
}

/** The CSS transform of the motion standing at `value`. */
export function motionCss(motion: GaugeMotion, value: number): string {
  return MOTIONS[motion].css(value);
}
