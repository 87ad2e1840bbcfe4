// Pacing of the breathing exercise, from the time elapsed since it was shown. Because the
// phase follows from elapsed time alone, a late frame never shifts the phases after it.

export const INHALE_MS = 4000;
export const EXHALE_MS = 4000;
export const CYCLE_MS = INHALE_MS + EXHALE_MS;
export const RING_RADIUS = 26;
export const RING_CIRCUMFERENCE = 2 * Math.PI * RING_RADIUS;

export type BreathPhase = "inhale" | "exhale";

export interface BreathState {
  cycle: number;
  phase: BreathPhase;
  /** 0..1 within the phase. */
  progress: number;
}

export function breathAt(elapsedMs: number): BreathState {
  const elapsed = Math.max(0, elapsedMs);
  const cycle = Math.floor(elapsed / CYCLE_MS);
  const position = elapsed - cycle * CYCLE_MS;
  return position < INHALE_MS
    ? { cycle, phase: "inhale", progress: position / INHALE_MS }
    : { cycle, phase: "exhale", progress: (position - INHALE_MS) / EXHALE_MS };
}

/** The inner disc grows from half to full size breathing in, and shrinks back breathing out. */
export function discScale(phase: BreathPhase, progress: number): number {
  return phase === "inhale" ? 0.5 + 0.5 * progress : 1 - 0.5 * progress;
}

/** The ring fills clockwise breathing in and empties breathing out. */
export function ringOffset(phase: BreathPhase, progress: number): number {
  return phase === "inhale" ? RING_CIRCUMFERENCE * (1 - progress) : RING_CIRCUMFERENCE * progress;
}
