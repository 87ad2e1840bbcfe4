// Owns the microphone while monitoring runs: capture → analyser → level → smoother → store once
// per display frame, and the session clock once a second.

import { levelFromSpectrum, LevelSmoother } from "./loudness";
import { monitorStore, type MonitorStore } from "./monitorStore";
import { FrameDriver, browserFrameDeps, type FrameDriverDeps } from "./frameDriver";
import {
  browserCaptureDeps,
  captureConstraints,
  closeContext,
  makeAnalyser,
  openCapture,
  releaseCapture,
  releaseStream,
  type CaptureAudioContext,
  type CaptureDeps,
} from "./capture";
import {
  CaptureWatch,
  browserDeviceSource,
  capturedDeviceId,
  retryDelay,
  type CaptureWatchDeps,
  type LossCause,
} from "./captureLoss";

export { ANALYSER_SMOOTHING, FFT_SIZE, captureConstraints } from "./capture";

export const TICK_MS = 1000;
/** The part of an audio context that the monitor uses. */
export type MonitorAudioContext = CaptureAudioContext;

export interface AudioMonitorDeps extends FrameDriverDeps, CaptureDeps, CaptureWatchDeps {
  store: MonitorStore;
}

function browserDeps(): AudioMonitorDeps {
  return {
    store: monitorStore,
    mediaDevices: browserDeviceSource(),
    ...browserCaptureDeps(),
    ...browserFrameDeps(),
  };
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
  private readonly watch: CaptureWatch;
  /** The device asked for by the running session's start. */
  private deviceId = "default";
  /** The device the session's start opened, as the platform names it ("" when it does not). */
  private firstDevice = "";
  /** Why the capture counts as lost, while it does. */
  private lost: LossCause | null = null;
  private retryTimer: unknown = null;
  private attempts = 0;
  /** Bumped by every attempt to reopen, so that only the newest one is kept. */
  private attempt = 0;
  /** The newest reopened capture while lost, heard through an analyser of its own. */
  private probe: {
    stream: MediaStream;
    source: MediaStreamAudioSourceNode;
    analyser: AnalyserNode;
  } | null = null;
  private readonly probeWatch: CaptureWatch;

  constructor(deps: Partial<AudioMonitorDeps> = {}) {
    this.deps = { ...browserDeps(), ...deps };
    this.frames = new FrameDriver(this.deps, () => this.step());
    this.watch = new CaptureWatch(this.deps, (cause) => this.onLost(cause));
    // A reopened capture that goes away again is dropped; the next attempt replaces it.
    this.probeWatch = new CaptureWatch(this.deps, () => this.dropProbe());
  }

  /** Whether the capture is lost and being reopened. */
  get isLost(): boolean {
    return this.lost !== null;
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
    this.deviceId = deviceId;
    this.firstDevice = capturedDeviceId(capture.stream);
    this.watch.silenceIsLoss = true;
    this.watch.watch(capture.stream);
    this.deps.store.getState().setActive(true);
    this.smoother.reset();
    this.beginLoop();
  }

  stop(): void {
    this.generation++;
    this.endClocks();
    this.endRetries();
    this.dropStream();
    closeContext(this.context);
    this.context = null;
    this.analyser = null;
    this.renderingPending = 0;
    const st = this.deps.store.getState();
    st.setMicLost(false);
    st.setMicInUse("");
    st.setActive(false);
    st.setLevel(0);
  }

  pause(): void {
    if (this.lost) {
      // Nothing is heard and the clocks already stand; the reopening goes on, and a microphone
      // that comes back meanwhile waits paused.
      this.deps.store.getState().setPaused(true);
      return;
    }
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
    if (this.lost) return;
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
      const wanted = this.wantsRendering;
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

  /** Rendering is wanted while the clocks run, and while a lost capture is being reopened. */
  private get wantsRendering(): boolean {
    return this.tickTimer !== null || this.lost !== null;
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
    if (this.lost) {
      // A reopened capture counts only once it delivers sound: one opened while the sound
      // server is away opens as well, and delivers digital silence.
      this.listenWhileLost(level);
      return;
    }
    this.deps.store.getState().setLevel(this.smoother.update(level));
    this.framesSinceTick++;
    this.watch.frame(this.buffer, level);
  }

  private readonly onTick = (): void => {
    // If no frame ran during the last second (frames starved by the platform), read one now so
    // the second is counted for the zone of the current sound, not of a level that went stale.
    if (this.framesSinceTick === 0) this.step();
    this.framesSinceTick = 0;
    if (this.lost) return;
    this.deps.store.getState().incrementSessionTime();
  };

  // ---- A capture that goes away ------------------------------------------------------------

  /**
   * The clocks stop where they are and nothing is fed to the store, so no second, zone, streak
   * or alert moves; the dead stream is given back and the device is opened again. The context
   * and analyser are kept: after the sound server has restarted, this web view cannot start a
   * new audio context, while the one already running goes on.
   */
  private onLost(cause: LossCause): void {
    if (this.lost || !this.context) return;
    this.lost = cause;
    this.endClocks();
    // A capture that only fell silent is kept: a microphone behind a noise gate goes digitally
    // silent between words, and its next word tells the two apart.
    if (cause !== "silence") this.dropStream();
    this.deps.store.getState().setMicLost(true);
    this.attempts = 0;
    this.deps.mediaDevices?.addEventListener("devicechange", this.reopen);
    this.scheduleRetry();
    if (this.stream) this.frames.start();
  }

  private scheduleRetry(): void {
    if (this.retryTimer !== null) this.deps.clearInterval(this.retryTimer);
    const timer = this.deps.setInterval(() => {
      if (this.retryTimer !== timer) return;
      this.deps.clearInterval(timer);
      this.retryTimer = null;
      this.scheduleRetry();
      this.reopen();
    }, retryDelay(this.attempts++));
    this.retryTimer = timer;
  }

  private endRetries(): void {
    if (this.retryTimer !== null) this.deps.clearInterval(this.retryTimer);
    this.retryTimer = null;
    this.attempt++;
    this.lost = null;
    this.deps.mediaDevices?.removeEventListener("devicechange", this.reopen);
    this.dropProbe();
  }

  /** One attempt to open the session's device again, into an analyser of its own. */
  private readonly reopen = (): void => {
    const gen = this.generation;
    const attempt = ++this.attempt;
    let request: Promise<MediaStream>;
    try {
      request = this.deps.getUserMedia(captureConstraints(this.deviceId));
    } catch {
      return; // the next attempt comes with the schedule
    }
    request.then(
      (stream) => {
        const context = this.context;
        if (gen !== this.generation || attempt !== this.attempt || !this.lost || !context) {
          releaseStream(stream);
          return;
        }
        let source: MediaStreamAudioSourceNode;
        // A fresh analyser each time: one that smoothed an earlier capture's sound would still
        // show it, and a dead capture would pass for one that delivers.
        let analyser: AnalyserNode;
        try {
          analyser = makeAnalyser(context);
          source = context.createMediaStreamSource(stream);
          source.connect(analyser);
        } catch {
          releaseStream(stream);
          return;
        }
        this.dropProbe();
        this.probe = { stream, source, analyser };
        this.probeWatch.watch(stream);
        // Frames run to hear whether it delivers; the clocks wait for that. A context suspended
        // by a pause has to render for it.
        if (context.state !== "running") this.setRendering(context, true);
        this.frames.start();
      },
      () => {
        // Still missing (or refused): the next attempt comes with the schedule.
      },
    );
  };

  /** A frame while lost: whichever capture delivers sound first is the one kept. */
  private listenWhileLost(level: number): void {
    if (this.stream && this.watch.frame(this.buffer, level)) {
      // The kept capture was alive, only silent: its silence is not taken for a loss again.
      this.watch.silenceIsLoss = false;
      this.recover();
      return;
    }
    const probe = this.probe;
    const analyser = this.analyser;
    if (!probe || !analyser) return;
    probe.analyser.getByteFrequencyData(this.buffer);
    const heard = levelFromSpectrum(this.buffer, this.sampleRate);
    if (!this.probeWatch.frame(this.buffer, heard)) return;
    this.probe = null;
    this.probeWatch.unwatch();
    this.dropStream();
    try {
      probe.source.disconnect();
      probe.source.connect(analyser);
    } catch {
      releaseStream(probe.stream);
      return;
    }
    this.stream = probe.stream;
    this.source = probe.source;
    this.watch.watch(probe.stream);
    this.recover();
  }

  private recover(): void {
    const stream = this.stream;
    if (!stream || !this.context) return;
    this.endRetries();
    const st = this.deps.store.getState();
    // Following the default input can bring another device; the user is told which one.
    const device = capturedDeviceId(stream);
    const moved = this.deviceId === "default" || this.deviceId === "";
    st.setMicInUse(
      moved && device !== "" && device !== this.firstDevice
        ? stream.getAudioTracks()[0]?.label || device
        : "",
    );
    st.setMicLost(false);
    if (st.isPaused) {
      this.frames.stop();
      st.setLevel(0);
      this.setRendering(this.context, false);
      return;
    }
    this.smoother.reset();
    this.beginLoop();
  }

  /** Gives back the current capture stream, keeping the context and the analyser. */
  private dropStream(): void {
    this.watch.unwatch();
    try {
      this.source?.disconnect();
    } catch {
      // already detached
    }
    if (this.stream) releaseStream(this.stream);
    this.stream = null;
    this.source = null;
  }

  private dropProbe(): void {
    const probe = this.probe;
    this.probe = null;
    this.probeWatch.unwatch();
    if (!probe) return;
    try {
      probe.source.disconnect();
    } catch {
      // already detached
    }
    releaseStream(probe.stream);
  }
}

/** The one monitor of the page. */
export const audioMonitor = new AudioMonitor();
