import { describe, expect, it } from "vitest";
import { AudioMonitor, captureConstraints, type MonitorAudioContext } from "./audioMonitor";
import { fakePage } from "../testing/fakePage";
import { createMonitorStore } from "./monitorStore";

type Fail = "context" | "resume" | "analyser" | "source";
/** How the context answers suspend(): at once, later (held until released), or not at all. */
type Suspend = "ok" | "held" | "rejects" | "throws";

function rig(opts: { fail?: Fail; hidden?: boolean; gumError?: Error; suspend?: Suspend } = {}) {
  const page = fakePage({ hidden: opts.hidden });
  let spectrumByte = 0;
  let reads = 0;
  const tracks = [
    {
      readyState: "live",
      stop() {
        this.readyState = "ended";
      },
    },
  ];
  const stream = { getTracks: () => tracks } as unknown as MediaStream;
  const constraints: MediaStreamConstraints[] = [];
  const contexts: {
    closed: boolean;
    state: string;
    calls: string[];
    analyser?: { fftSize: number; smoothingTimeConstant: number };
    connectedTo: unknown[];
  }[] = [];
  // Answers to suspend()/resume() held back by a "held" context, released by the test in any order.
  const held: { op: string; answer: () => void }[] = [];
  const failure = new DOMException("device busy", "NotReadableError");
  let resolveGum: ((s: MediaStream) => void) | null = null;

  const store = createMonitorStore({
    now: () => 1_700_000_000_000 + page.now(),
    playAlertOn() {},
    playAlertOff() {},
    playMilestoneChime() {},
  });

  const monitor = new AudioMonitor({
    store,
    getUserMedia: (c) => {
      constraints.push(c);
      if (opts.gumError) return Promise.reject(opts.gumError);
      return new Promise((resolve) => {
        resolveGum = resolve;
        queueMicrotask(() => resolve(stream));
      });
    },
    createAudioContext: (): MonitorAudioContext => {
      if (opts.fail === "context") throw failure;
      const rec: (typeof contexts)[number] = {
        closed: false,
        state: "suspended",
        calls: [],
        connectedTo: [],
      };
      contexts.push(rec);
      const answer = (op: string, state: string): Promise<void> => {
        rec.calls.push(op);
        if (rec.closed) return Promise.reject(new DOMException("closed", "InvalidStateError"));
        const settle = () => {
          if (!rec.closed) rec.state = state;
        };
        if (opts.suspend !== "held" || rec.calls.length === 1) {
          settle();
          return Promise.resolve();
        }
        return new Promise((resolve) =>
          held.push({
            op,
            answer: () => {
              settle();
              resolve();
            },
          }),
        );
      };
      return {
        sampleRate: 48000,
        get state() {
          return rec.state;
        },
        resume: () =>
          opts.fail === "resume" ? Promise.reject(failure) : answer("resume", "running"),
        suspend: () => {
          if (opts.suspend === "throws") throw failure;
          if (opts.suspend === "rejects") {
            rec.calls.push("suspend");
            return Promise.reject(failure);
          }
          return answer("suspend", "suspended");
        },
        close: async () => {
          rec.closed = true;
          rec.state = "closed";
        },
        createAnalyser: () => {
          if (opts.fail === "analyser") throw failure;
          const a = {
            fftSize: 2048,
            smoothingTimeConstant: 0.8,
            get frequencyBinCount() {
              return a.fftSize / 2;
            },
            getByteFrequencyData: (buf: Uint8Array) => {
              reads++;
              buf.fill(spectrumByte);
            },
            connect: (n: unknown) => rec.connectedTo.push(n),
          };
          rec.analyser = a;
          return a as unknown as AnalyserNode;
        },
        createMediaStreamSource: () => {
          if (opts.fail === "source") throw failure;
          return { connect() {}, disconnect() {} } as unknown as MediaStreamAudioSourceNode;
        },
      };
    },
    ...page.deps,
  });

  return {
    monitor,
    store,
    s: () => store.getState(),
    tracks,
    constraints,
    contexts,
    held,
    failure,
    intervals: page.intervals,
    periods: () => page.periods().sort((a, b) => a - b),
    reads: () => reads,
    resolveGum: () => resolveGum,
    setSpectrum: (b: number) => {
      spectrumByte = b;
    },
    rafPending: page.rafPending,
    rafRequests: page.rafRequests,
    frame: page.displayFrame,
    advance: page.advance,
    /** Delivers the session tick alone, as a platform does whose other timers run late. */
    tick: () => {
      for (const t of page.intervals.values()) if (t.ms === 1000) t.fn();
    },
    setHidden: page.setHidden,
    listeners: page.listeners,
  };
}

describe("capture request", () => {
  it.each([
    ["default", { audio: { autoGainControl: false }, video: false }],
    ["", { audio: { autoGainControl: false }, video: false }],
    [
      "usb-mic-7",
      { audio: { autoGainControl: false, deviceId: { exact: "usb-mic-7" } }, video: false },
    ],
  ])("for %j asks %j", (id, expected) => {
    expect(captureConstraints(id)).toEqual(expected);
  });
});

describe("AudioMonitor states", () => {
  it("idle → running: sets up the analyser without output and feeds smoothed levels", async () => {
    const r = rig();
    await r.monitor.start("mic-1");
    expect(r.constraints[0]).toEqual(captureConstraints("mic-1"));
    expect(r.s()).toMatchObject({ isActive: true, isPaused: false });
    expect(r.contexts[0]!.analyser).toMatchObject({ fftSize: 256, smoothingTimeConstant: 0.65 });
    expect(r.contexts[0]!.connectedTo).toEqual([]); // nothing played back
    expect(r.rafPending()).toBe(true);
    expect(r.periods()).toEqual([250, 1000]); // frame watchdog and session tick
    r.setSpectrum(102); // flat frame → level 40
    r.frame();
    expect(r.s().level).toBe(40); // first level after start passes the smoother unchanged
    r.setSpectrum(255);
    r.frame();
    expect(r.s().level).toBe(58);
    expect(r.rafPending()).toBe(true);
  });

  it("pause keeps the microphone, drops the level to 0 and stops both clocks; resume blends on", async () => {
    const r = rig();
    await r.monitor.start("default");
    r.setSpectrum(255);
    r.frame();
    r.monitor.pause();
    await Promise.resolve();
    expect(r.tracks[0]!.readyState).toBe("live");
    expect(r.contexts[0]).toMatchObject({ closed: false, state: "suspended" });
    expect(r.s()).toMatchObject({ isActive: true, isPaused: true, level: 0 });
    expect(r.rafPending()).toBe(false);
    expect(r.intervals.size).toBe(0);
    r.advance(5000);
    expect(r.s().sessionSeconds).toBe(0);

    r.monitor.resume();
    expect(r.s().isPaused).toBe(false);
    await Promise.resolve();
    expect(r.contexts[0]!.state).toBe("running");
    expect(r.contexts[0]!.calls).toEqual(["resume", "suspend", "resume"]);
    expect(r.contexts).toHaveLength(1); // the same context and analyser go on
    r.setSpectrum(0);
    r.frame();
    expect(r.s().level).toBe(70); // 0.3·0 + 0.7·100: the smoother kept its value
    r.monitor.resume(); // a second Resume while running asks nothing more
    expect(r.contexts[0]!.calls).toHaveLength(3);
  });

  it.each([
    ["running", false],
    ["paused", true],
  ])("stop while %s releases the microphone and goes idle", async (_, paused) => {
    const r = rig();
    await r.monitor.start("default");
    r.setSpectrum(200);
    r.frame();
    if (paused) r.monitor.pause();
    r.monitor.stop();
    expect(r.tracks[0]!.readyState).toBe("ended");
    expect(r.contexts[0]!.closed).toBe(true);
    expect(r.s()).toMatchObject({ isActive: false, isPaused: false, level: 0 });
    expect(r.rafPending()).toBe(false);
    expect(r.intervals.size).toBe(0);
    expect(r.listeners()).toBe(0);
  });

  it("resume after stop only clears isPaused", async () => {
    const r = rig();
    await r.monitor.start("default");
    r.monitor.stop();
    r.s().setPaused(true);
    const requests = r.rafRequests();
    r.monitor.resume();
    expect(r.s()).toMatchObject({ isPaused: false, isActive: false });
    expect(r.rafRequests()).toBe(requests);
    expect(r.intervals.size).toBe(0);
  });

  it.each<Fail>(["context", "resume", "analyser", "source"])(
    "a failing %s step releases the stream, closes the context and stays idle",
    async (fail) => {
      const r = rig({ fail });
      await expect(r.monitor.start("default")).rejects.toBe(r.failure);
      expect(r.tracks[0]!.readyState).toBe("ended");
      expect(r.contexts.every((c) => c.closed)).toBe(true);
      expect(r.s()).toMatchObject({ isActive: false, isPaused: false });
      expect(r.rafPending()).toBe(false);
      expect(r.intervals.size).toBe(0);
    },
  );

  it("a refused capture fails with the platform's error and stays idle", async () => {
    const denied = new DOMException("Permission denied", "NotAllowedError");
    const r = rig({ gumError: denied });
    await expect(r.monitor.start("usb")).rejects.toBe(denied);
    expect(r.s().isActive).toBe(false);
    expect(r.contexts).toHaveLength(0);
  });

  it("opens one microphone for two quick starts, and none when stopped meanwhile", async () => {
    const r = rig();
    const a = r.monitor.start("default");
    const b = r.monitor.start("default");
    expect(b).toBe(a);
    await a;
    expect(r.constraints).toHaveLength(1);
    r.monitor.stop();

    const r2 = rig();
    const p = r2.monitor.start("default");
    r2.monitor.stop();
    await p;
    expect(r2.tracks[0]!.readyState).toBe("ended");
    expect(r2.s().isActive).toBe(false);
    expect(r2.rafPending()).toBe(false);

    // Start, Stop and Start again before the platform answers: the second start runs.
    const r3 = rig();
    const first = r3.monitor.start("default");
    r3.monitor.stop();
    const second = r3.monitor.start("default");
    expect(second).not.toBe(first);
    await Promise.all([first, second]);
    expect(r3.constraints).toHaveLength(2);
    expect(r3.s().isActive).toBe(true);
    expect(r3.contexts.filter((c) => !c.closed)).toHaveLength(1);
  });
});

describe("AudioMonitor pause and the audio context", () => {
  it.each<Suspend>(["rejects", "throws"])(
    "a context whose suspend %s pauses and resumes all the same",
    async (suspend) => {
      const r = rig({ suspend });
      await r.monitor.start("default");
      expect(() => r.monitor.pause()).not.toThrow();
      await Promise.resolve();
      expect(r.s()).toMatchObject({ isActive: true, isPaused: true, level: 0 });
      expect(r.intervals.size).toBe(0);
      expect(r.tracks[0]!.readyState).toBe("live");

      r.monitor.resume();
      r.setSpectrum(102);
      r.frame();
      expect(r.s().level).toBe(40);
      r.advance(1000);
      expect(r.s().sessionSeconds).toBe(1);
    },
  );

  it("stop while the suspend is unanswered releases everything, and the late answer changes nothing", async () => {
    const r = rig({ suspend: "held" });
    await r.monitor.start("default");
    r.monitor.pause();
    r.monitor.stop();
    expect(r.tracks[0]!.readyState).toBe("ended");
    expect(r.contexts[0]!.closed).toBe(true);
    for (const h of r.held.splice(0)) h.answer();
    await Promise.resolve();
    await Promise.resolve();
    expect(r.contexts[0]!.calls).toEqual(["resume", "suspend"]); // nothing asked of a closed context
    expect(r.s()).toMatchObject({ isActive: false, isPaused: false, level: 0 });
    expect(r.intervals.size).toBe(0);
    expect(r.rafPending()).toBe(false);
  });

  it.each([
    ["in order", [0, 1], ["resume", "suspend", "resume"]],
    ["out of order", [1, 0], ["resume", "suspend", "resume", "resume"]],
  ])(
    "a quick Pause then Resume answered %s leaves the context running",
    async (_, order, calls) => {
      const r = rig({ suspend: "held" });
      await r.monitor.start("default");
      r.monitor.pause();
      r.monitor.resume();
      expect(r.rafPending()).toBe(true); // the loop does not wait for the platform
      const answers = r.held.splice(0);
      for (const i of order) {
        answers[i]!.answer();
        await Promise.resolve();
        await Promise.resolve();
      }
      // A platform that applied the suspend last is asked to resume again.
      for (const h of r.held.splice(0)) h.answer();
      expect(r.contexts[0]!.state).toBe("running");
      expect(r.contexts[0]!.calls).toEqual(calls);
    },
  );

  it("a Pause after a quick Resume wins when the platform applies the resume last", async () => {
    const r = rig({ suspend: "held" });
    await r.monitor.start("default");
    r.monitor.pause();
    r.monitor.resume();
    r.monitor.pause();
    const [suspend1, resume, suspend2] = r.held.splice(0);
    for (const h of [suspend1, suspend2, resume]) {
      h!.answer();
      await Promise.resolve();
      await Promise.resolve();
    }
    expect(r.contexts[0]!.state).toBe("running");
    for (const h of r.held.splice(0)) h.answer();
    expect(r.contexts[0]!.state).toBe("suspended");
    expect(r.contexts[0]!.calls).toEqual(["resume", "suspend", "resume", "suspend", "suspend"]);
    expect(r.s().isPaused).toBe(true);
  });
});

describe("AudioMonitor clocks", () => {
  it("does not count the 0.9 s before a pause; the next tick is a full second after resume", async () => {
    const r = rig();
    await r.monitor.start("default");
    r.advance(1000);
    expect(r.s().sessionSeconds).toBe(1);
    r.advance(900);
    r.monitor.pause();
    r.advance(3000);
    r.monitor.resume();
    r.advance(999);
    expect(r.s().sessionSeconds).toBe(1);
    r.advance(1);
    expect(r.s().sessionSeconds).toBe(2);
  });

  it("drives frames from a timer while hidden and from display frames while visible, never both", async () => {
    const r = rig({ hidden: true });
    await r.monitor.start("default");
    expect(r.rafPending()).toBe(false);
    expect(r.periods()).toEqual([33, 1000]);
    r.setSpectrum(255);
    r.advance(99);
    expect(r.reads()).toBe(3);
    expect(r.s().history.slice(-4)).toEqual([0, 100, 100, 100]);

    r.setHidden(false);
    expect(r.periods()).toEqual([250, 1000]);
    expect(r.rafPending()).toBe(true);
    r.setHidden(true);
    expect(r.rafPending()).toBe(false);
    expect(r.periods()).toEqual([33, 1000]);
    r.monitor.pause();
    expect(r.intervals.size).toBe(0);
    r.setHidden(false); // no longer listening while paused
    expect(r.rafPending()).toBe(false);
    expect(r.intervals.size).toBe(0);
  });

  it("reads each display frame once; the watchdog stays quiet while frames flow", async () => {
    const r = rig();
    await r.monitor.start("default");
    for (let i = 0; i < 120; i++) {
      r.advance(16);
      r.frame();
    }
    expect(r.reads()).toBe(120);
    expect(r.s().sessionSeconds).toBe(1);
  });

  it("hands the loop to the frame-pace timer when display frames starve while visible, and back", async () => {
    const r = rig();
    await r.monitor.start("default");
    r.setSpectrum(50); // level 20: QUIET
    for (let t = 0; t < 1000; t += 20) {
      r.advance(20);
      r.frame();
    }
    expect(r.s().zoneTime.QUIET).toBe(1);
    expect(r.periods()).toEqual([250, 1000]);
    // No more display frames while the voice gets loud (a background tab that still counts as
    // visible): the watchdog notices and the timer reads at frame pace.
    r.setSpectrum(255);
    r.advance(250);
    expect(r.periods()).toEqual([33, 1000]);
    const before = r.reads();
    r.advance(990);
    expect(r.reads() - before).toBe(30);
    expect(r.s().zone.name).toBe("TOO_LOUD");
    // The second that ended meanwhile was booked to the current sound, not the stale quiet one.
    expect(r.s().zoneTime).toMatchObject({ QUIET: 1, TOO_LOUD: 1 });

    // A stray display frame changes nothing and reads nothing; frames at display pace take over.
    const reads = r.reads();
    r.frame();
    expect(r.reads()).toBe(reads);
    expect(r.periods()).toEqual([33, 1000]);
    r.advance(16);
    r.frame();
    expect(r.reads()).toBe(reads + 1);
    expect(r.periods()).toEqual([250, 1000]);
    expect(r.rafPending()).toBe(true);
  });

  it("reads a frame itself when a tick finds none read since the last one", async () => {
    const r = rig();
    await r.monitor.start("default");
    r.setSpectrum(50); // level 20: QUIET
    r.frame();
    r.tick();
    expect(r.s().zoneTime.QUIET).toBe(1);
    // The voice gets loud, but no frame and no frame-pace read comes before the next tick.
    r.setSpectrum(255);
    const reads = r.reads();
    r.tick();
    expect(r.reads()).toBe(reads + 1);
    expect(r.s().level).toBe(44); // 0.3·100 + 0.7·20
    expect(r.s().zoneTime).toMatchObject({ QUIET: 1, GOOD: 1 });
    // A tick after a second with frames reads nothing more.
    r.frame();
    r.tick();
    expect(r.reads()).toBe(reads + 2);
  });
});
