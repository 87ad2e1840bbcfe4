// Telling that an open capture has stopped hearing its device. What the web view says about it
// is little: here a source unplugged gives no event at all (the sound server moves the stream
// to its fallback source, and the device only drops out of the device list), and a sound
// server that goes away gives none either (the stream carries digital silence from then on,
// and so does a fresh capture opened meanwhile). So besides the track's own events, the list
// of devices is checked once a second, and digital silence that follows sound is taken for a
// loss: a live microphone never delivers a spectrum of exact zeros, its own noise shows.

/**
 * Digital silence after sound for this long counts as a capture that went away. The spectrum
 * itself takes a few tenths of a second to fall to zero after a cut (the analyser's smoothing),
 * so the loss shows this long after that, within two seconds of the cut.
 */
export const DIGITAL_SILENCE_LOSS_MS = 750;
/** How often the captured device is looked for in the device list. */
export const DEVICE_CHECK_MS = 1000;
/**
 * Waits before each new attempt to open the device: 1, 2, then every 3 s. A sound server that
 * comes back says nothing either, so the wait is what keeps its return from taking longer than
 * a few seconds to show; an attempt costs one capture request.
 */
export const RETRY_DELAYS_MS: readonly number[] = [1000, 2000, 3000];

export function retryDelay(attempt: number): number {
  return RETRY_DELAYS_MS[Math.min(attempt, RETRY_DELAYS_MS.length - 1)]!;
}

/** Why a capture counts as lost. */
export type LossCause = "ended" | "muted" | "device" | "silence";

/** The part of the media devices that the watch uses. */
export interface DeviceSource {
  enumerateDevices(): Promise<MediaDeviceInfo[]>;
  addEventListener(type: "devicechange", fn: () => void): void;
  removeEventListener(type: "devicechange", fn: () => void): void;
}

export interface CaptureWatchDeps {
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(id: unknown): void;
  /** Monotonic clock in milliseconds. */
  now(): number;
  /** Absent where the page cannot list devices: then only the track and the silence tell. */
  mediaDevices: DeviceSource | null;
}

export function browserDeviceSource(): DeviceSource | null {
  const md = typeof navigator === "undefined" ? undefined : navigator.mediaDevices;
  return md?.enumerateDevices ? md : null;
}

function allZero(spectrum: Uint8Array): boolean {
  for (let i = 0; i < spectrum.length; i++) if (spectrum[i] !== 0) return false;
  return true;
}

/** The device id a track captures from, when the platform says. */
export function capturedDeviceId(stream: MediaStream): string {
  const track = stream.getAudioTracks?.()[0];
  const id = track?.getSettings?.().deviceId;
  return typeof id === "string" ? id : "";
}

/**
 * Watches one capture stream at a time and reports its loss once. `frame` is fed every analysed
 * spectrum: it only compares the level with 0 while sound comes, and scans the 128 bytes only
 * while the level is 0.
 */
export class CaptureWatch {
  private readonly deps: CaptureWatchDeps;
  private readonly onLost: (cause: LossCause) => void;
  private stream: MediaStream | null = null;
  private track: MediaStreamTrack | null = null;
  private deviceId = "";
  private timer: unknown = null;
  private checking = false;
  private silentSince = -1;
  /** The capture has delivered sound since it was watched. */
  heard = false;
  /** Whether digital silence after sound counts as a loss (not for a capture known to gate). */
  silenceIsLoss = true;

  constructor(deps: CaptureWatchDeps, onLost: (cause: LossCause) => void) {
    this.deps = deps;
    this.onLost = onLost;
  }

  watch(stream: MediaStream): void {
    this.unwatch();
    this.stream = stream;
    this.heard = false;
    this.silentSince = -1;
    this.deviceId = capturedDeviceId(stream);
    this.track = stream.getAudioTracks?.()[0] ?? null;
    this.track?.addEventListener?.("ended", this.onEnded);
    this.track?.addEventListener?.("mute", this.onMute);
    const md = this.deps.mediaDevices;
    if (md && this.deviceId) {
      md.addEventListener("devicechange", this.checkDevice);
      this.timer = this.deps.setInterval(this.checkDevice, DEVICE_CHECK_MS);
    }
  }

  unwatch(): void {
    this.track?.removeEventListener?.("ended", this.onEnded);
    this.track?.removeEventListener?.("mute", this.onMute);
    this.deps.mediaDevices?.removeEventListener("devicechange", this.checkDevice);
    if (this.timer !== null) this.deps.clearInterval(this.timer);
    this.timer = null;
    this.track = null;
    this.stream = null;
  }

  /**
   * One analysed frame. Returns whether it carried sound; reports a loss once digital silence
   * has lasted long enough after sound.
   */
  frame(spectrum: Uint8Array, level: number): boolean {
    if (level > 0 || !allZero(spectrum)) {
      this.heard = true;
      this.silentSince = -1;
      return true;
    }
    if (!this.heard || this.stream === null || !this.silenceIsLoss) return false;
    const now = this.deps.now();
    if (this.silentSince < 0) this.silentSince = now;
    else if (now - this.silentSince >= DIGITAL_SILENCE_LOSS_MS) this.lose("silence");
    return false;
  }

  private lose(cause: LossCause): void {
    if (this.stream === null) return;
    this.unwatch();
    this.onLost(cause);
  }

  private readonly onEnded = (): void => this.lose("ended");
  private readonly onMute = (): void => this.lose("muted");

  private readonly checkDevice = (): void => {
    const md = this.deps.mediaDevices;
    if (!md || this.checking) return;
    const stream = this.stream;
    this.checking = true;
    md.enumerateDevices().then(
      (list) => {
        this.checking = false;
        if (stream !== this.stream) return;
        const present = list.some((d) => d.kind === "audioinput" && d.deviceId === this.deviceId);
        if (!present) this.lose("device");
      },
      () => {
        this.checking = false;
      },
    );
  };
}
