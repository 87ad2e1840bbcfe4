// Owns the microphone while monitoring runs: capture → analyser → level → smoother → store once
// per display frame, and the session clock once a second.

import { levelFromSpectrum, LevelSmoother } from "./loudness";
import { monitorStore, type MonitorStore } from "./monitorStore";
import { FrameDriver, browserFrameDeps, type FrameDriverDeps } from "./frameDriver";
import {
  browserCaptureDeps,
  closeContext,
  openCapture,
  releaseCapture,
  releaseStream,
  type CaptureAudioContext,
  type CaptureDeps,
} from "./capture";

export { ANALYSER_SMOOTHING, FFT_SIZE, captureConstraints } from "./capture";

export const TICK_MS = 1000;
/** The part of an audio context that the monitor uses. */
export type MonitorAudioContext = CaptureAudioContext;

export interface AudioMonitorDeps extends FrameDriverDeps, CaptureDeps {
  store: MonitorStore;
}

function browserDeps(): AudioMonitorDeps {
  return { store: monitorStore, ...browserCaptureDeps(), ...browserFrameDeps() };
}

export class AudioMonitor {
  private readonly deps: AudioMonitorDeps;
  private readonly smoother = new LevelSmoother(0.3);
  private stream: MediaStream | null = null;
  private context: MonitorAudioContext | null = null;
  private analyser: AnalyserNode | null = null;
  private source: MediaStreamAudioSourceNode | null = null;
  private buffer: Uint8Array<ArrayBuffer> = new Uint8Array(0);
  private sampleRate = 48000;
  private readonly frames: FrameDriver;
  private tickTimer: unknown = null;
  private framesSinceTick = 0;
  /** Suspend or resume requests to the current context still unanswered. */
  private renderingPending = 0;
  private pendingStart: Promise<void> | null = null;
  private pendingGeneration = 0;
  private generation = 0;

  constructor(deps: Partial<AudioMonitorDeps> = {}) {
    this.deps = { ...browserDeps(), ...deps };
    this.frames = new FrameDriver(this.deps, () => this.step());
  }

  /** Completes when monitoring runs; fails with the platform's error and stays idle otherwise. */
  start(deviceId: string): Promise<void> {
    // A second press while the platform is still answering must not open a second microphone.
    // One stopped meanwhile releases what it gets and is not waited for.
    if (this.pendingStart && this.pendingGeneration === this.generation) return this.pendingStart;
    if (this.stream) return Promise.resolve();
    const p = this.open(deviceId).finally(() => {
      if (this.pendingStart === p) this.pendingStart = null;
    });
    this.pendingStart = p;
    this.pendingGeneration = this.generation;
    return p;
  }

  private async open(deviceId: string): Promise<void> {
    const gen = this.generation;
    const capture = await openCapture(this.deps, deviceId);
    if (gen !== this.generation) {
      // Stopped while the platform was answering: the user no longer wants the microphone.
      releaseCapture(capture);
      return;
    }
    this.stream = capture.stream;
    this.context = capture.context;
    this.analyser = capture.analyser;
    this.source = capture.source;
    this.deps.store.getState().setActive(true);
    this.smoother.reset();
    this.beginLoop();
  }

  stop(): void {
    this.generation++;
    this.endClocks();
    try {
      this.source?.disconnect();
    } catch {
      // already detached
    }
    if (this.stream) releaseStream(this.stream);
    closeContext(this.context);
    this.stream = null;
    this.context = null;
    this.analyser = null;
    this.source = null;
    this.renderingPending = 0;
    const st = this.deps.store.getState();
    st.setActive(false);
    st.setLevel(0);
  }

  pause(): void {
    if (!this.stream) return;
    this.endClocks();
    const st = this.deps.store.getState();
    st.setPaused(true);
    st.setLevel(0);
    // Paused should cost next to nothing, yet the microphone stays open so Resume is instant.
    // A running context keeps rendering its graph on the audio thread although nobody reads the
    // analyser; suspending it stops that work, while the capture stream and its tracks stay live.
    // (The open capture itself keeps costing a little; that is the price of an instant Resume.)
    if (this.context) this.setRendering(this.context, false);
  }

  resume(): void {
    this.deps.store.getState().setPaused(false);
    // The loop starts at once: until the context runs again the analyser still holds the last
    // spectrum from before the pause, which only shows for a frame or two.
    if (this.context && this.tickTimer === null) this.setRendering(this.context, true);
    this.beginLoop();
  }

  /**
   * Suspends or resumes the context's rendering. A platform that refuses is ignored: the
   * monitor works the same, it only keeps rendering while paused. Should the answers come out
   * of order and leave the context against the latest wish, that wish is asked for once more;
   * a context stopped meanwhile is left alone.
   */
  private setRendering(context: MonitorAudioContext, running: boolean): void {
    const answered = (): void => {
      if (this.context !== context) return;
      this.renderingPending--;
      const wanted = this.tickTimer !== null;
      if (this.renderingPending === 0 && running !== wanted) {
        if ((context.state === "running") !== wanted) this.setRendering(context, wanted);
      }
    };
    const refused = (): void => {
      if (this.context === context) this.renderingPending--;
    };
    try {
      const answer = running ? context.resume() : context.suspend();
      this.renderingPending++;
      answer.then(answered, refused);
    } catch {
      // refused outright: keep going as before
    }
  }

  private beginLoop(): void {
    if (!this.analyser || !this.context || this.tickTimer !== null) return;
    this.sampleRate = this.context.sampleRate;
    this.buffer = new Uint8Array(this.analyser.frequencyBinCount);
    this.framesSinceTick = 0;
    this.tickTimer = this.deps.setInterval(this.onTick, TICK_MS);
    this.frames.start();
  }

  private endClocks(): void {
    this.frames.stop();
    if (this.tickTimer !== null) {
      this.deps.clearInterval(this.tickTimer);
      this.tickTimer = null;
    }
  }

  private step(): void {
    const analyser = this.analyser;
    if (!analyser) return;
    analyser.getByteFrequencyData(this.buffer);
    const level = levelFromSpectrum(this.buffer, this.sampleRate);
    this.deps.store.getState().setLevel(this.smoother.update(level));
    this.framesSinceTick++;
  }

  private readonly onTick = (): void => {
    // If no frame ran during the last second (frames starved by the platform), read one now so
    // the second is counted for the zone of the current sound, not of a level that went stale.
    if (this.framesSinceTick === 0) this.step();
    this.framesSinceTick = 0;
    this.deps.store.getState().incrementSessionTime();
  };
}

/** The one monitor of the page. */
export const audioMonitor = new AudioMonitor();
