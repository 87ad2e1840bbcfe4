// Ten seconds of listening to the user's ordinary voice, for proposing a limit. The run opens its
// own microphone and audio context exactly as monitoring does, collects the raw level of every
// frame that is above the gate, and lets a one-second countdown alone decide its end.

import {
  browserCaptureDeps,
  openCapture,
  releaseCapture,
  type Capture,
  type CaptureDeps,
} from "./capture";
import { CaptureWatch, browserDeviceSource, type CaptureWatchDeps } from "./captureLoss";
import { FrameDriver, browserFrameDeps, type FrameDriverDeps } from "./frameDriver";
import { levelFromSpectrum, roundHalfUp, suggestLimit } from "./loudness";

export const LISTENING_SECONDS = 10;
export const COUNTDOWN_MS = 1000;
/** Frames at or below this level are breath and room noise, not voice. */
export const SAMPLE_GATE = 5;
/** Proposed when nothing above the gate was heard. */
export const NO_SAMPLE_LIMIT = 70;

export interface ListeningResult {
  /** Rounded mean of the collected levels, 0 when none. */
  average: number;
  suggested: number;
}

export interface ListeningRunDeps extends FrameDriverDeps, CaptureDeps, CaptureWatchDeps {}

export interface ListeningEvents {
  /** The raw level of each analysed frame. */
  onLevel(level: number): void;
  onSecondsLeft(seconds: number): void;
  onResult(result: ListeningResult): void;
  /**
   * The microphone or the audio context could not start, or the microphone went away while
   * listening; nothing is held any more.
   */
  onError(error: unknown): void;
}

export function listeningResult(samples: readonly number[]): ListeningResult {
  if (samples.length === 0) return { average: 0, suggested: NO_SAMPLE_LIMIT };
  let sum = 0;
  for (const s of samples) sum += s;
  return { average: roundHalfUp(sum / samples.length), suggested: suggestLimit(samples) };
}

export function browserListeningDeps(): ListeningRunDeps {
  return { mediaDevices: browserDeviceSource(), ...browserCaptureDeps(), ...browserFrameDeps() };
}

/** One run; a new run (Redo) is a new object, so no sample of an earlier run can leak in. */
export class ListeningRun {
  private readonly deps: ListeningRunDeps;
  private readonly events: ListeningEvents;
  // Frames keep coming at the monitor's hidden pace while the window is hidden, so hiding the
  // window during a run does not leave it without samples.
  private readonly frames: FrameDriver;
  // A ten-second run is not waited out for a microphone to come back: the user can redo it.
  // Only the track and the device list tell here; a run that falls silent ends with what it
  // heard, as silence is a result of its own here (a user who said one word).
  private readonly watch: CaptureWatch;
  private capture: Capture | null = null;
  private buffer: Uint8Array<ArrayBuffer> = new Uint8Array(0);
  private sampleRate = 48000;
  private readonly samples: number[] = [];
  private secondsLeft = LISTENING_SECONDS;
  private timer: unknown = null;
  private ended = false;

  constructor(deps: ListeningRunDeps, events: ListeningEvents) {
    this.deps = deps;
    this.events = events;
    this.frames = new FrameDriver(deps, () => this.step());
    this.watch = new CaptureWatch(deps, () => {
      this.ended = true;
      this.release();
      this.events.onError(new DOMException("The microphone went away", "NotReadableError"));
    });
  }

  async start(deviceId: string): Promise<void> {
    let capture: Capture;
    try {
      capture = await openCapture(this.deps, deviceId);
    } catch (error) {
      if (!this.ended) {
        this.ended = true;
        this.events.onError(error);
      }
      return;
    }
    if (this.ended) {
      // Given up while the platform was answering.
      releaseCapture(capture);
      return;
    }
    this.capture = capture;
    this.sampleRate = capture.context.sampleRate;
    this.buffer = new Uint8Array(capture.analyser.frequencyBinCount);
    this.watch.watch(capture.stream);
    // The countdown starts only now: a permission prompt or a slow device keeps the full time.
    this.timer = this.deps.setInterval(this.onTick, COUNTDOWN_MS);
    this.frames.start();
  }

  /** Ends the run wherever it is and gives everything back; no event follows. */
  dispose(): void {
    this.ended = true;
    this.release();
  }

  private step(): void {
    const analyser = this.capture?.analyser;
    if (!analyser) return;
    analyser.getByteFrequencyData(this.buffer);
    // The raw level: the suggestion is taken from the voice's own dynamics, unsmoothed.
    const level = levelFromSpectrum(this.buffer, this.sampleRate);
    this.events.onLevel(level);
    if (level > SAMPLE_GATE) this.samples.push(level);
  }

  private readonly onTick = (): void => {
    this.secondsLeft--;
    this.events.onSecondsLeft(this.secondsLeft);
    if (this.secondsLeft > 0) return;
    // Everything stops before the result is taken, so no frame can add a sample after it.
    this.ended = true;
    this.release();
    this.events.onResult(listeningResult(this.samples));
  };

  private release(): void {
    this.watch.unwatch();
    this.frames.stop();
    if (this.timer !== null) {
      this.deps.clearInterval(this.timer);
      this.timer = null;
    }
    if (this.capture) releaseCapture(this.capture);
    this.capture = null;
  }
}
