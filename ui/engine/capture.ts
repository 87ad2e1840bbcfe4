// Opening the microphone into a spectrum analyser, shared by monitoring and calibration so that
// a limit found while calibrating is measured exactly as monitoring will measure the voice.

export const FFT_SIZE = 256;
export const ANALYSER_SMOOTHING = 0.65;

/** The part of an audio context that capture uses. */
export interface CaptureAudioContext {
  readonly sampleRate: number;
  readonly state: string;
  resume(): Promise<void>;
  suspend(): Promise<void>;
  close(): Promise<void>;
  createAnalyser(): AnalyserNode;
  createMediaStreamSource(stream: MediaStream): MediaStreamAudioSourceNode;
}

export interface CaptureDeps {
  getUserMedia(constraints: MediaStreamConstraints): Promise<MediaStream>;
  createAudioContext(): CaptureAudioContext;
}

/** What an open capture holds; all of it is given back by `releaseCapture`. */
export interface Capture {
  stream: MediaStream;
  context: CaptureAudioContext;
  analyser: AnalyserNode;
  source: MediaStreamAudioSourceNode;
}

/** The capture request: audio only, the chosen device exactly, and never automatic gain. */
export function captureConstraints(deviceId: string): MediaStreamConstraints {
  // Automatic gain control rescales the input towards a fixed loudness, which is the very
  // quantity being measured: a shout and a murmur would read alike. Other processing stays
  // at the platform's choice.
  const audio: MediaTrackConstraints = { autoGainControl: false };
  if (deviceId && deviceId !== "default") audio.deviceId = { exact: deviceId };
  return { audio, video: false };
}

export function browserCaptureDeps(): CaptureDeps {
  return {
    getUserMedia: (c) => {
      const md = typeof navigator === "undefined" ? undefined : navigator.mediaDevices;
      if (!md?.getUserMedia) {
        return Promise.reject(
          new DOMException("Audio capture is not available", "NotSupportedError"),
        );
      }
      return md.getUserMedia(c);
    },
    createAudioContext: () => {
      const Ctor =
        typeof window === "undefined"
          ? undefined
          : (window.AudioContext ??
            (window as unknown as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext);
      if (!Ctor) throw new DOMException("Web Audio is not available", "NotSupportedError");
      return new Ctor();
    },
  };
}

/**
 * Opens the device (or the default input) into a fresh context and analyser, with nothing sent
 * to the speakers. Fails with the platform's error, having given back whatever it had opened.
 */
export async function openCapture(deps: CaptureDeps, deviceId: string): Promise<Capture> {
  const stream = await deps.getUserMedia(captureConstraints(deviceId));
  let context: CaptureAudioContext | null = null;
  try {
    context = deps.createAudioContext();
    if (context.state === "suspended") await context.resume();
    const analyser = makeAnalyser(context);
    const source = context.createMediaStreamSource(stream);
    source.connect(analyser);
    return { stream, context, analyser, source };
  } catch (err) {
    releaseStream(stream);
    closeContext(context);
    throw err;
  }
}

/** An analyser with the settings every level is measured with. */
export function makeAnalyser(context: CaptureAudioContext): AnalyserNode {
  const analyser = context.createAnalyser();
  analyser.fftSize = FFT_SIZE;
  analyser.smoothingTimeConstant = ANALYSER_SMOOTHING;
  return analyser;
}

export function releaseCapture(capture: Capture): void {
  try {
    capture.source.disconnect();
  } catch {
    // already detached
  }
  releaseStream(capture.stream);
  closeContext(capture.context);
}

export function releaseStream(stream: MediaStream): void {
  for (const track of stream.getTracks()) track.stop();
}

export function closeContext(context: CaptureAudioContext | null): void {
  if (!context) return;
  try {
    context.close().catch(() => {});
  } catch {
    // closing is best effort; the context is forgotten either way
  }
}
