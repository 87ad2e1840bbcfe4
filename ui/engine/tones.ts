// Short synthesised figures: a falling pair when a too-loud episode begins, a rising pair when
// it ends, and a rising chime at calm-streak milestones. One output context serves the whole
// run; where the platform has no audio output the figures are skipped and nothing else changes.
// Every note of a figure is scheduled up front on the context's own clock: the page's timers
// are clamped to about once a second while the window is hidden, which is how the program is
// mostly used, and a late second note would smear the figure.

export const ALERT_GATE_MS = 10000;
export const MILESTONES: readonly number[] = [30, 60, 120, 300];

const C5 = 523.25;
const E5 = 659.25;

/** The part of an audio context that tones use; lets tests pass a fake. */
export interface ToneContext {
  readonly currentTime: number;
  readonly destination: AudioNode;
  readonly state?: string;
  resume?(): Promise<void>;
  createOscillator(): OscillatorNode;
  createGain(): GainNode;
}

export interface ToneDeps {
  /** Wall clock in milliseconds, for the alert gate. */
  now(): number;
  /** Makes the output context; returning null or throwing means there is no audio output. */
  createContext(): ToneContext | null;
}

function defaultCreateContext(): ToneContext | null {
  const Ctor =
    typeof window === "undefined"
      ? undefined
      : (window.AudioContext ??
        (window as unknown as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext);
  return Ctor ? new Ctor() : null;
}

export function milestoneIndex(streak: number): number {
  return MILESTONES.indexOf(streak);
}

export interface TonePlayer {
  playTone(freq: number, durationSec: number, gain: number): void;
  playAlertOn(): void;
  playAlertOff(): void;
  playMilestoneChime(index: number): void;
}

export function createTonePlayer(overrides: Partial<ToneDeps> = {}): TonePlayer {
  const deps: ToneDeps = {
    now: () => Date.now(),
    createContext: defaultCreateContext,
    ...overrides,
  };
  let ctx: ToneContext | null = null;
  let unavailable = false;
  // Time of the last alert figure that played; null until the first, which always plays.
  let lastAlertAt: number | null = null;

  function context(): ToneContext | null {
    if (ctx || unavailable) return ctx;
    try {
      ctx = deps.createContext();
    } catch {
      ctx = null;
    }
    if (!ctx) unavailable = true;
    return ctx;
  }

  function scheduleNote(
    c: ToneContext,
    freq: number,
    start: number,
    durationSec: number,
    gain: number,
  ): void {
    const osc = c.createOscillator();
    const amp = c.createGain();
    osc.type = "sine";
    osc.frequency.value = freq;
    osc.connect(amp);
    amp.connect(c.destination);
    amp.gain.setValueAtTime(gain, start);
    amp.gain.exponentialRampToValueAtTime(0.001, start + durationSec);
    osc.start(start);
    osc.stop(start + durationSec);
  }

  /** Notes are [delay ms from the figure's start, frequency Hz, duration s]. */
  function playFigure(notes: readonly (readonly [number, number, number])[], gain: number): void {
    const c = context();
    if (!c) return;
    try {
      // Created outside a user gesture the context may start suspended; a refused resume
      // only means this figure is not heard.
      if (c.state === "suspended" && c.resume) c.resume().catch(() => {});
      const t0 = c.currentTime;
      for (const [delay, freq, dur] of notes) scheduleNote(c, freq, t0 + delay / 1000, dur, gain);
    } catch {
      // No usable output: tones are a courtesy, never a failure.
    }
  }

  function playTone(freq: number, durationSec: number, gain: number): void {
    playFigure([[0, freq, durationSec]], gain);
  }

  function gateOpen(): boolean {
    const now = deps.now();
    if (lastAlertAt !== null && now - lastAlertAt < ALERT_GATE_MS) return false;
    lastAlertAt = now;
    return true;
  }

  const ALERT_ON = [
    [0, E5, 0.15],
    [120, C5, 0.18],
  ] as const;
  const ALERT_OFF = [
    [0, C5, 0.15],
    [120, E5, 0.2],
  ] as const;
  const CHIME = [
    [0, C5, 0.15],
    [100, C5 * 1.25, 0.15],
    [200, C5 * 1.5, 0.15],
    [300, C5 * 2, 0.2],
  ] as const;

  return {
    playTone,
    playAlertOn() {
      if (gateOpen()) playFigure(ALERT_ON, 0.06);
    },
    playAlertOff() {
      if (gateOpen()) playFigure(ALERT_OFF, 0.06);
    },
    playMilestoneChime(index: number) {
      if (!Number.isInteger(index) || index < 0 || index >= CHIME.length) return;
      playFigure(CHIME.slice(0, index + 1), 0.08);
    },
  };
}

const appTones = createTonePlayer();

export function playTone(freq: number, durationSec: number, gain: number): void {
  appTones.playTone(freq, durationSec, gain);
}
export function playAlertOn(): void {
  appTones.playAlertOn();
}
export function playAlertOff(): void {
  appTones.playAlertOff();
}
export function playMilestoneChime(index: number): void {
  appTones.playMilestoneChime(index);
}
