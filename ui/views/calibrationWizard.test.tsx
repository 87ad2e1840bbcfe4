import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import "../i18n";
import { invokeHost } from "../bridge/invokeHost";
import type { CaptureAudioContext } from "../engine/capture";
import { fakePage } from "../testing/fakePage";
import type { ListeningRunDeps } from "../engine/listeningRun";
import { initialMonitorState, monitorStore } from "../engine/monitorStore";
import { CalibrationWizard } from "./CalibrationWizard";

vi.mock("../bridge/invokeHost", () => ({ invokeHost: vi.fn(() => Promise.resolve(undefined)) }));

// Flat spectra and the level each reads (every bin the same byte b reads round(b / 2.55)).
const BYTE_FOR_LEVEL: Record<number, number> = {
  0: 0,
  5: 13,
  6: 15,
  50: 128,
  51: 130,
  73: 186,
  80: 204,
  81: 207,
  100: 255,
};

/**
 * Capture, display frames and timers of the listening run under the test's control: a fake
 * clock, a fake analyser reading a flat spectrum, and a microphone that opens when told to.
 */
function rig(
  opts: {
    refuse?: boolean;
    contextFails?: boolean;
    hidden?: boolean;
    lostWhileListening?: boolean;
  } = {},
) {
  const page = fakePage({ hidden: opts.hidden });
  let byte = 0;
  const constraints: MediaStreamConstraints[] = [];
  const tracks: (EventTarget & { stopped: boolean })[] = [];
  const contexts: { closed: boolean }[] = [];
  const opening: (() => void)[] = [];

  const deps: Partial<ListeningRunDeps> = {
    getUserMedia: (c) => {
      constraints.push(c);
      return new Promise((resolve, reject) =>
        opening.push(() => {
          if (opts.refuse) return reject(new DOMException("denied", "NotAllowedError"));
          const track = Object.assign(new EventTarget(), {
            stopped: false,
            stop: () => (track.stopped = true),
          });
          tracks.push(track);
          resolve({
            getTracks: () => [track],
            getAudioTracks: () => [track],
          } as unknown as MediaStream);
        }),
      );
    },
    createAudioContext: (): CaptureAudioContext => {
      const rec = { closed: false };
      contexts.push(rec);
      return {
        sampleRate: 48000,
        state: "suspended",
        resume: () =>
          opts.contextFails
            ? Promise.reject(new DOMException("no audio", "NotSupportedError"))
            : Promise.resolve(),
        suspend: () => Promise.resolve(),
        close: async () => {
          rec.closed = true;
        },
        createAnalyser: () =>
          ({
            fftSize: 2048,
            smoothingTimeConstant: 0.8,
            frequencyBinCount: 128,
            getByteFrequencyData: (buf: Uint8Array) => buf.fill(byte),
          }) as unknown as AnalyserNode,
        createMediaStreamSource: () =>
          ({ connect() {}, disconnect() {} }) as unknown as MediaStreamAudioSourceNode,
      };
    },
    ...page.deps,
  };

  /** Moves the clock, firing due timers in order; with `frames`, a display frame every 100 ms. */
  const advance = (ms: number, { frames = true } = {}) => {
    const end = page.now() + ms;
    act(() => {
      while (page.now() < end) {
        page.runUntil(Math.min(end, page.now() + 100));
        if (frames) page.displayFrame();
      }
    });
  };

  return {
    deps,
    constraints,
    tracks,
    contexts,
    advance,
    setLevel: (level: number) => {
      byte = BYTE_FOR_LEVEL[level]!;
    },
    /** Lets the platform answer the pending microphone request. */
    open: async () => {
      await act(async () => {
        for (const answer of opening.splice(0)) answer();
      });
    },
    /** Nothing of a run is left running: no frame asked for, no timer, no open capture. */
    idle: () =>
      !page.rafPending() &&
      page.intervals.size === 0 &&
      tracks.every((t) => t.stopped) &&
      contexts.every((c) => c.closed),
  };
}

const click = (name: string) => fireEvent.click(screen.getByRole("button", { name }));
const countdown = () => screen.getByTestId("wizard-countdown").textContent;
const figures = () => [
  Number(screen.getByTestId("wizard-average").textContent),
  Number(screen.getByTestId("wizard-suggested").textContent),
];

/** From the first screen to a listening run, the way a user goes. */
function toListening() {
  click("Next");
  click("Next");
  click("Skip");
}

beforeEach(() => {
  monitorStore.setState(initialMonitorState());
  vi.mocked(invokeHost).mockClear();
});

afterEach(() => {
  cleanup();
  Reflect.deleteProperty(navigator, "mediaDevices");
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("listening run", () => {
  it.each([
    ["silence", [0], [0, 70]],
    ["frames at exactly 5, which are not collected", [5], [0, 70]],
    ["a steady 50", [50], [50, 50]],
    ["a steady 100", [100], [100, 95]],
    ["a steady 6, which is collected", [6], [6, 40]],
    ["5 and 6 alternating: only the 6s count", [5, 6], [6, 40]],
  ])("%s gives average and suggestion %j", async (_name, pattern, expected) => {
    const r = rig();
    render(<CalibrationWizard runDeps={r.deps} />);
    toListening();
    await r.open();
    for (let i = 0; i < 100; i++) {
      r.setLevel(pattern[i % pattern.length]!);
      r.advance(100);
    }
    expect(figures()).toEqual(expected);
  });

  it.each([
    ["a single frame above 5 gives that level as average and 70 as suggestion", [73], [73, 70]],
    ["a frame at 6 and one at 73 average 39.5, shown rounded up", [6, 73], [40, 40]],
  ])("%s", async (_name, levels, expected) => {
    const r = rig();
    render(<CalibrationWizard runDeps={r.deps} />);
    toListening();
    await r.open();
    r.advance(4000);
    for (const level of levels) {
      r.setLevel(level);
      r.advance(100);
    }
    r.setLevel(0);
    r.advance(6000 - 100 * levels.length);
    expect(figures()).toEqual(expected);
  });

  it.each([
    [50, "var(--zone-quiet)"],
    [51, "var(--zone-good)"],
    [80, "var(--zone-good)"],
    [81, "var(--zone-too-loud)"],
  ])("colours the meter at level %i with %s", async (level, colour) => {
    const r = rig();
    render(<CalibrationWizard runDeps={r.deps} />);
    toListening();
    await r.open();
    r.setLevel(level);
    r.advance(100);
    const fill = screen.getByTestId("wizard-meter");
    expect(fill.style.background).toBe(colour);
  });

  it("shows 10s until the microphone is open; the result follows the tenth tick, with everything released", async () => {
    const r = rig();
    render(<CalibrationWizard runDeps={r.deps} />);
    toListening();
    expect(countdown()).toBe("10s");
    r.advance(5000); // a permission prompt, or a slow device
    expect(countdown()).toBe("10s");
    await r.open();
    r.setLevel(50);
    r.advance(1000);
    expect(countdown()).toBe("9s");
    expect(screen.getByTestId("wizard-meter").style.width).toBe("71%"); // displayLevel(50)
    r.advance(8999);
    expect(countdown()).toBe("1s");
    expect(r.idle()).toBe(false);
    r.advance(1);
    expect(screen.getByRole("heading").textContent).toBe("Calibration Complete");
    expect(r.idle()).toBe(true);
    // Frames that would have come later add nothing.
    r.setLevel(100);
    r.advance(2000);
    expect(figures()).toEqual([50, 50]);
  });

  it("Redo opens the same device again and discards the earlier samples", async () => {
    const r = rig();
    monitorStore.getState().setSelectedMic("usb-2");
    render(<CalibrationWizard runDeps={r.deps} />);
    toListening();
    await r.open();
    r.setLevel(100);
    r.advance(10000);
    expect(figures()).toEqual([100, 95]);

    click("Redo");
    expect(countdown()).toBe("10s");
    await r.open();
    r.setLevel(50);
    r.advance(10000);
    expect(figures()).toEqual([50, 50]);
    expect(r.constraints).toHaveLength(2);
    expect(r.constraints[1]).toEqual(r.constraints[0]);
    expect(r.constraints[0]).toEqual({
      audio: { autoGainControl: false, deviceId: { exact: "usb-2" } },
      video: false,
    });
  });

  it("with the window hidden, frames come at the hidden pace and the run still collects", async () => {
    const r = rig({ hidden: true });
    render(<CalibrationWizard runDeps={r.deps} />);
    toListening();
    await r.open();
    r.setLevel(50);
    r.advance(10000, { frames: false }); // no display frame at all
    expect(figures()).toEqual([50, 50]);
    expect(r.idle()).toBe(true);
  });

  it("leaving the wizard at any point of a run releases what the run holds", async () => {
    const r = rig();
    const first = render(<CalibrationWizard runDeps={r.deps} />);
    toListening();
    await r.open();
    r.advance(3000);
    expect(r.idle()).toBe(false);
    first.unmount();
    expect(r.idle()).toBe(true);

    // Gone while the platform is still opening the microphone: what it opens is given back.
    render(<CalibrationWizard runDeps={r.deps} />);
    toListening();
    cleanup();
    await r.open();
    expect(r.tracks).toHaveLength(2);
    expect(r.idle()).toBe(true);
  });
});

describe("when the microphone cannot start, or goes away while listening", () => {
  it.each([
    ["access is refused", { refuse: true }],
    ["the audio context fails", { contextFails: true }],
    ["the microphone's track ends while listening", { lostWhileListening: true }],
  ])("%s: the error with Redo and Set Manually, nothing held, nothing sent", async (_n, opts) => {
    const r = rig(opts);
    monitorStore.setState({ threshold: 64 });
    render(<CalibrationWizard runDeps={r.deps} />);
    toListening();
    await r.open();
    if ("lostWhileListening" in opts) {
      r.setLevel(50);
      r.advance(2000);
      expect(screen.queryByRole("alert")).toBeNull();
      act(() => void r.tracks[0]!.dispatchEvent(new Event("ended")));
    }
    expect(screen.getByRole("alert").textContent).toBe(
      "Microphone access denied. Please allow mic permissions.",
    );
    expect(screen.queryByTestId("wizard-countdown")).toBeNull();
    expect(
      screen
        .getAllByRole("button")
        .map((b) => b.textContent)
        .sort(),
    ).toEqual(["Redo", "Set Manually"]);
    expect(r.idle()).toBe(true);
    r.advance(12000);
    expect(screen.getByRole("alert")).toBeTruthy();

    click("Redo");
    expect(r.constraints).toHaveLength(2);
    expect(countdown()).toBe("10s");
    await r.open();
    if ("lostWhileListening" in opts)
      act(() => void r.tracks[1]!.dispatchEvent(new Event("ended")));
    click("Set Manually");
    expect(monitorStore.getState()).toMatchObject({ isCalibrated: true, threshold: 64 });
    expect(invokeHost).not.toHaveBeenCalled();
  });
});

describe("leaving the wizard", () => {
  it.each([
    ["Skip Setup on the first screen", [] as string[], "Skip Setup", 63],
    ["Set Manually on the explanation", ["Next"], "Set Manually", 63],
  ])("%s keeps the loaded limit", (_name, before, exit, threshold) => {
    monitorStore.getState().setThreshold(63);
    const onComplete = vi.fn(() => {
      // The flag is set before the notice.
      expect(monitorStore.getState().isCalibrated).toBe(true);
    });
    const r = rig();
    render(<CalibrationWizard runDeps={r.deps} onComplete={onComplete} />);
    before.forEach(click);
    click(exit);
    expect(onComplete).toHaveBeenCalledTimes(1);
    expect(monitorStore.getState()).toMatchObject({ isCalibrated: true, threshold });
    expect(r.constraints).toEqual([]);
    expect(invokeHost).not.toHaveBeenCalled();
  });

  it("on the result: Use This Setting sets the suggestion, not the average; Set Manually keeps the limit", async () => {
    for (const [exit, threshold] of [
      ["Use This Setting", 95],
      ["Set Manually", 63],
    ] as const) {
      monitorStore.setState(initialMonitorState());
      monitorStore.getState().setThreshold(63);
      const r = rig();
      const onComplete = vi.fn();
      render(<CalibrationWizard runDeps={r.deps} onComplete={onComplete} />);
      toListening();
      await r.open();
      r.setLevel(100);
      r.advance(10000);
      expect(figures()).toEqual([100, 95]);
      click(exit);
      expect(monitorStore.getState()).toMatchObject({ isCalibrated: true, threshold });
      expect(onComplete).toHaveBeenCalledTimes(1);
      cleanup();
    }
    expect(invokeHost).not.toHaveBeenCalled();
  });
});

describe("screens", () => {
  it("go intro → how → breathe, and the warm-up's completion starts listening", async () => {
    let now = 0;
    const frames = new Map<number, FrameRequestCallback>();
    let id = 1;
    vi.spyOn(Date, "now").mockImplementation(() => now);
    vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => {
      frames.set(id, cb);
      return id++;
    });
    vi.stubGlobal("cancelAnimationFrame", (i: number) => frames.delete(i));
    const r = rig();
    render(<CalibrationWizard runDeps={r.deps} />);
    expect(screen.getByRole("heading").textContent).toBe("Welcome to Tonvela");
    expect(document.querySelectorAll(".wizard__features li")).toHaveLength(6);
    expect(document.querySelector(".wizard__features li")!.textContent).toBe(
      "Personal calibration — we sample your natural voice to set a limit tailored to you, not a generic number",
    );
    click("Next");
    expect(screen.getByRole("heading").textContent).toBe("How Calibration Works");
    expect(document.querySelector(".wizard__text strong")!.textContent).toBe("10 seconds");
    click("Next");
    expect(screen.getByRole("heading").textContent).toBe("Vocal Warm-Up");
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(["Skip"]);
    expect(screen.getByText("3 breaths left")).toBeTruthy();
    for (const t of [8000, 16000, 23999]) {
      now = t;
      act(() => [...frames.values()].forEach((cb) => cb(t)));
    }
    expect(r.constraints).toEqual([]);
    now = 24000;
    act(() => [...frames.values()].forEach((cb) => cb(24000)));
    expect(screen.getByRole("heading").textContent).toBe("Speak Normally...");
    expect(r.constraints).toHaveLength(1);
    expect(screen.queryAllByRole("button")).toEqual([]);
  });

  it("a device chosen on the explanation is the one the run opens, and it is not saved", async () => {
    const md = {
      enumerateDevices: async () => [
        { deviceId: "mic-a", kind: "audioinput", label: "Desk", groupId: "" },
        { deviceId: "mic-b", kind: "audioinput", label: "Headset", groupId: "" },
      ],
      getUserMedia: vi.fn(),
      addEventListener() {},
      removeEventListener() {},
    };
    Object.defineProperty(navigator, "mediaDevices", { value: md, configurable: true });
    const r = rig();
    render(<CalibrationWizard runDeps={r.deps} />);
    click("Next");
    await act(async () => {});
    fireEvent.change(screen.getByRole("combobox"), { target: { value: "mic-b" } });
    expect(monitorStore.getState().selectedMic).toBe("mic-b");
    click("Next");
    click("Skip");
    expect(r.constraints).toEqual([
      { audio: { autoGainControl: false, deviceId: { exact: "mic-b" } }, video: false },
    ]);
    expect(invokeHost).not.toHaveBeenCalled();
  });

  it("clicking the dimmed area does not close the wizard", () => {
    const onComplete = vi.fn();
    render(<CalibrationWizard runDeps={rig().deps} onComplete={onComplete} />);
    fireEvent.click(document.querySelector(".overlay")!);
    expect(screen.getByRole("heading").textContent).toBe("Welcome to Tonvela");
    expect(onComplete).not.toHaveBeenCalled();
  });
});
