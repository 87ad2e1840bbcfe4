// Motion drawn in the views' own redraws: the gauge's shake (too loud) and pulse (good, while
// monitoring), and the main view's alert pulse and shake. A CSS animation would have the engine
// repaint on every display frame, twice as often as the views redraw; so each redraw, which
// comes anyway while monitoring, shows the motion where the animation would stand at that moment.

import { useRef } from "react";
import { easeInOut, usePacedRedraw } from "./easing";

export type GaugeMotion = "shake" | "pulse";
/** The main view's alert: a pulse once a second (tier 2), twice (tier 3), and the shake. */
export type AlertMotion = "alertPulse" | "alertPulseFast" | "alertShake";
export type Motion = GaugeMotion | AlertMotion;

interface Keyframes {
  periodMs: number;
  /** Offsets 0..1 of the cycle and the value there; each step eases in and out. */
  frames: readonly (readonly [number, number])[];
}

const PULSE_FRAMES = [
  [0, 0],
  [0.5, 1],
  [1, 0],
] as const;

const MOTIONS: Record<Motion, Keyframes> = {
  alertPulse: { periodMs: 1000, frames: PULSE_FRAMES },
  alertPulseFast: { periodMs: 500, frames: PULSE_FRAMES },
  alertShake: {
    periodMs: 400,
    frames: [
      [0, 0],
      [0.25, -2],
      [0.75, 2],
      [1, 0],
    ],
  },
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
  },
  pulse: {
    periodMs: 2000,
    frames: [
      [0, 1],
      [0.5, 1.02],
      [1, 1],
    ],
  },
};

const GAUGE_CSS: Record<GaugeMotion, (value: number) => string> = {
  shake: (px) => `translateX(${px.toFixed(2)}px)`,
  pulse: (scale) => `scale(${scale.toFixed(4)})`,
};

/** Steps of the gauge's motion that its CSS text, and so the screen, can tell apart. */
const GAUGE_STEP: Record<GaugeMotion, number> = { shake: 0.01, pulse: 0.0001 };

/** The motion's value `elapsedMs` after it began. */
export function motionValue(motion: Motion, elapsedMs: number): number {
  const { periodMs, frames } = MOTIONS[motion];
  const t = (((elapsedMs % periodMs) + periodMs) % periodMs) / periodMs;
  let i = 1;
  while (i < frames.length - 1 && frames[i]![0] <= t) i++;
  const [t0, v0] = frames[i - 1]!;
  const [t1, v1] = frames[i]!;
  return v0 + (v1 - v0) * easeInOut((t - t0) / (t1 - t0));
}

/**
 * The alert's pulse at tier `tier` (once a second at tier 2, twice at tier 3), `elapsedMs` after
 * it began: 0 at rest, 1 at its midpoint. The main view's glow and the mini bar's both follow it.
 */
export function alertPulse(tier: number, elapsedMs: number): number {
  return motionValue(tier >= 3 ? "alertPulseFast" : "alertPulse", elapsedMs);
}

let reducedMotion: MediaQueryList | null | undefined;

export function prefersReducedMotion(): boolean {
  if (reducedMotion === undefined) {
    reducedMotion =
      typeof matchMedia === "function" ? matchMedia("(prefers-reduced-motion: reduce)") : null;
  }
  return reducedMotion?.matches ?? false;
}

/**
 * Milliseconds since `key` became the running motion, or undefined while none runs (or the user
 * asked for reduced motion). While one runs, the component redraws with the views' redraws.
 */
export function useMotionClock(key: string | null): number | undefined {
  const began = useRef<{ key: string | null; at: number }>({ key: null, at: 0 });
  const now = performance.now();
  if (began.current.key !== key) began.current = { key, at: now };
  const moving = key !== null && !prefersReducedMotion();
  usePacedRedraw(moving);
  return moving ? now - began.current.at : undefined;
}

/** The gauge's motion's value `elapsedMs` after it began, in the steps the screen shows. */
export function shownMotionValue(motion: GaugeMotion, elapsedMs: number): number {
  const step = GAUGE_STEP[motion];
  return Math.round(motionValue(motion, elapsedMs) / step) * step;
}

/** The CSS transform of the gauge's motion standing at `value`. */
export function motionCss(motion: GaugeMotion, value: number): string {
  return GAUGE_CSS[motion](value);
}
