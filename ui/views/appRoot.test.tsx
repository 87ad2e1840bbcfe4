import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from "vitest";
import "../i18n";
import { invokeHost } from "../bridge/invokeHost";
import { initialMonitorState, monitorStore } from "../engine/monitorStore";
import type { MonitorState } from "../engine/types";
import { HISTORY_KEY } from "../sessions/history";
import { AppRoot } from "./AppRoot";
import { alertStyle } from "./MainView";
import { CrashGuard } from "./CrashGuard";
import { RootController, type Monitor } from "./rootController";
import { useMonitor } from "./useMonitor";

vi.mock("../bridge/invokeHost", () => ({ invokeHost: vi.fn(), hostAvailable: () => true }));

const MIC_ERROR = "Microphone access denied. Please allow mic permissions.";

/** Host answers by command; every call is logged with the mini-mode flag the store had then. */
let answers: Record<string, () => Promise<unknown>>;
let hostLog: { cmd: string; args: unknown; storeMini: boolean }[];

beforeEach(() => {
  monitorStore.setState(initialMonitorState());
  localStorage.clear();
  hostLog = [];
  answers = {};
  vi.mocked(invokeHost).mockImplementation((cmd: string, args?: Record<string, unknown>) => {
    hostLog.push({ cmd, args, storeMini: monitorStore.getState().isMiniMode });
    return answers[cmd]?.() ?? Promise.resolve(undefined);
  });
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

/** A monitor that starts at once (or refuses), as the audio monitor leaves the store. */
function fakeMonitor() {
  const calls: string[] = [];
  let refuse = false;
  const s = () => monitorStore.getState();
  const monitor: Monitor & { calls: string[]; refuseNext(): void } = {
    calls,
    refuseNext: () => (refuse = true),
    start: (mic: string) => {
      calls.push(`start ${mic}`);
      if (refuse) {
        refuse = false;
        return Promise.reject(new DOMException("denied", "NotAllowedError"));
      }
      s().setActive(true);
      return Promise.resolve();
    },
    stop: () => {
      calls.push("stop");
      s().setActive(false);
    },
    pause: () => {
      calls.push("pause");
      s().setPaused(true);
    },
    resume: () => {
      calls.push("resume");
      s().setPaused(false);
    },
  };
  return monitor;
}

// A feed that never answers: the card keeps the built-in recommendation.
const quietFeed = () => new Promise<never>(() => {});

async function mount(state: Partial<MonitorState> = { isCalibrated: true }) {
  monitorStore.setState(state);
  const monitor = fakeMonitor();
  const view = render(<AppRoot services={{ monitor, loadFeed: quietFeed }} />);
  await settle();
  return { monitor, ...view };
}

const settle = () => act(async () => {});
const button = (name: string) => screen.queryByRole("button", { name });
const click = async (name: string) => {
  const b = button(name);
  if (!b) throw new Error(`no button ${name}`);
  fireEvent.click(b);
  await settle();
};
/** The control buttons, left to right. */
const controls = () =>
  [...document.querySelectorAll(".main-view__controls button")].map((b) => b.textContent);
const shown = {
  warmup: () => screen.queryByTestId("warmup") !== null,
  summary: () => screen.queryByTestId("session-summary") !== null,
  history: () => screen.queryByTestId("history-panel") !== null,
  sponsor: () => document.querySelector(".sponsor-card") !== null,
  wizard: () => screen.queryByText("Welcome to Tonvela") !== null,
  bar: () => screen.queryByTestId("mini-bar") !== null,
};
/** A key press on `target`; true when its default action was suppressed. */
async function press(key: string, target: Element = document.body) {
  const allowed = fireEvent.keyDown(target, { key });
  await settle();
  return !allowed;
}
const tick = (n: number) =>
  act(() => Array.from({ length: n }, () => monitorStore.getState().incrementSessionTime()));
const sent = (cmd: string) => hostLog.filter((c) => c.cmd === cmd).map((c) => c.args);

describe("applying the saved settings at start-up", () => {
  it.each([
    [
      "a limit of 0 and an empty microphone",
      {
        threshold: 0,
        selected_mic: "",
        mini_mode_default: false,
        sound_alerts: false,
        mini_position: "top-left",
      },
      { threshold: 0, selectedMic: "default", soundAlerts: false, miniPosition: "top-left" },
      [],
    ],
    [
      "a corner the page does not know, with mini mode by default",
      {
        threshold: 55,
        selected_mic: "usb-2",
        mini_mode_default: true,
        sound_alerts: true,
        mini_position: "bottom-left",
      },
      { threshold: 55, selectedMic: "usb-2", soundAlerts: true, miniPosition: "top-right" },
      [{ active: true, position: "bottom-left" }],
    ],
    [
      "a hand-edited limit with a fraction",
      { threshold: 65.5, selected_mic: "default", mini_mode_default: false },
      { threshold: 66 },
      [],
    ],
    [
      "a limit above the scale",
      { threshold: 120, mini_mode_default: false },
      { threshold: 100 },
      [],
    ],
    ["a limit below the scale", { threshold: -5, mini_mode_default: false }, { threshold: 0 }, []],
    [
      "mini mode by default with no corner",
      { threshold: 70, selected_mic: "default", mini_mode_default: true, mini_position: "" },
      { threshold: 70, selectedMic: "default", miniPosition: "top-right" },
      [{ active: true, position: "top-right" }],
    ],
  ])("%s", async (_, record, store, miniCalls) => {
    answers.get_config = () => Promise.resolve(record);
    await mount();
    expect(monitorStore.getState()).toMatchObject({
      ...store,
      isMiniMode: miniCalls.length > 0,
    });
    expect(sent("set_mini_mode")).toEqual(miniCalls);
    // The store had changed before the host was told; nothing is written back.
    expect(hostLog.filter((c) => c.cmd === "set_mini_mode").every((c) => c.storeMini)).toBe(true);
    expect(sent("save_config")).toEqual([]);
  });

  it.each([
    ["no record", () => Promise.resolve(null)],
    ["a failing command", () => Promise.reject(new Error("no host"))],
  ])("%s leaves the defaults", async (_, answer) => {
    answers.get_config = answer;
    await mount();
    expect(monitorStore.getState()).toMatchObject({ ...initialMonitorState(), isCalibrated: true });
    expect(sent("set_mini_mode")).toEqual([]);
    expect(sent("save_config")).toEqual([]);
  });

  it("switches to the working bar at once, before the wizard has ended; leaving it shows the wizard", async () => {
    answers.get_config = () =>
      Promise.resolve({ threshold: 70, mini_mode_default: true, mini_position: "top-left" });
    await mount({ isCalibrated: false });
    expect(sent("set_mini_mode")).toEqual([{ active: true, position: "top-left" }]);
    expect(monitorStore.getState().isMiniMode).toBe(true);
    expect([shown.bar(), shown.wizard()]).toEqual([true, false]);
    await press("Escape");
    expect([shown.bar(), shown.wizard()]).toEqual([false, true]);
  });
});

describe("the controls", () => {
  it("from idle, Start opens the warm-up, and Start there begins monitoring", async () => {
    const { monitor } = await mount();
    expect(controls()).toEqual(["Start", "Mini Mode"]);
    expect([shown.history(), shown.sponsor(), shown.warmup()]).toEqual([false, true, false]);

    await click("Start");
    expect(monitor.calls).toEqual([]);
    expect(shown.warmup()).toBe(true);
    // The warm-up takes the place of the history and the recommendation.
    expect(shown.sponsor()).toBe(false);
    expect(screen.getByText("Vocal Warm-Up")).toBeTruthy();
    expect(controls()).toEqual(["Start", "Mini Mode"]);

    monitorStore.getState().setSelectedMic("usb-3");
    await click("Start");
    expect(monitor.calls).toEqual(["start usb-3"]);
    expect(controls()).toEqual(["Pause", "Stop", "Mini Mode"]);
    expect([shown.warmup(), shown.sponsor()]).toEqual([false, false]);

    await click("Pause");
    expect(controls()).toEqual(["Resume", "Stop", "Mini Mode"]);
    await click("Resume");
    await click("Stop");
    expect(monitor.calls).toEqual(["start usb-3", "pause", "resume", "stop"]);
    expect(controls()).toEqual(["Start", "Mini Mode"]);
  });

  it("skipping the warm-up's breathing starts monitoring", async () => {
    const { monitor } = await mount();
    await click("Start");
    await click("Skip");
    expect(monitor.calls).toEqual(["start default"]);
  });

  it("the warm-up's three breaths, once done, start monitoring", async () => {
    // Display frames and the wall clock under the test's control.
    let now = 5000;
    const frames = new Map<number, FrameRequestCallback>();
    let nextId = 1;
    vi.spyOn(Date, "now").mockImplementation(() => now);
    vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => {
      frames.set(nextId, cb);
      return nextId++;
    });
    vi.stubGlobal("cancelAnimationFrame", (id: number) => frames.delete(id));
    const frameAt = async (ms: number) => {
      now = 5000 + ms;
      const pending = [...frames.values()];
      frames.clear();
      await act(async () => pending.forEach((cb) => cb(now)));
    };
    try {
      const { monitor } = await mount();
      await click("Start");
      await frameAt(23_999);
      expect(monitor.calls).toEqual([]);
      await frameAt(24_000);
      expect(monitor.calls).toEqual(["start default"]);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("a refused start shows the message below the footer, in view, until the next start", async () => {
    // The page's test environment has no scrolling; record what would be brought into view.
    const scrolled: Element[] = [];
    Element.prototype.scrollIntoView = function (this: Element) {
      scrolled.push(this);
    };
    onTestFinished(() => {
      delete (Element.prototype as Partial<Element>).scrollIntoView;
    });
    const { monitor } = await mount();
    monitor.refuseNext();
    await click("Start");
    await click("Start");
    const error = screen.getByRole("alert");
    expect(error.textContent).toBe(MIC_ERROR);
    expect(error.previousElementSibling?.tagName).toBe("FOOTER");
    expect(scrolled).toEqual([error]);
    expect(controls()).toEqual(["Start", "Mini Mode"]);
    // The warm-up was left with the failed start: the next Start opens it again.
    await click("Start");
    expect(screen.queryByText(MIC_ERROR)).not.toBeNull();
    await click("Start");
    expect(screen.queryByText(MIC_ERROR)).toBeNull();
    expect(monitor.calls).toEqual(["start default", "start default"]);
  });

  it("the header shows the session clock only while monitoring, blinking while paused", async () => {
    await mount();
    await click("Start");
    await click("Start");
    await tick(125);
    const timer = () => screen.queryByTestId("session-timer");
    expect(timer()?.textContent).toBe("02:05");
    expect(timer()?.className).not.toMatch(/paused/);
    await click("Pause");
    expect(timer()?.className).toMatch(/paused/);
    await click("Stop");
    expect(timer()).toBeNull();
  });
});

describe("stopping and the summary", () => {
  it("a stop with no counted second shows no summary", async () => {
    await mount();
    await click("Start");
    await click("Start");
    await click("Stop");
    expect(shown.summary()).toBe(false);
    expect(shown.history()).toBe(false); // nothing was stored
  });

  it("a stop after counted time shows the summary, which stores the session once", async () => {
    const earlier = {
      date: "2025-01-01T10:00:00.000Z",
      score: 50,
      durationSeconds: 60,
      bestStreak: 5,
      threshold: 70,
    };
    localStorage.setItem(HISTORY_KEY, JSON.stringify([earlier]));
    await mount();
    await click("Start");
    await click("Start");
    await tick(3);
    await click("Stop");
    expect(shown.summary()).toBe(true);
    expect(JSON.parse(localStorage.getItem(HISTORY_KEY)!)).toHaveLength(2);
    // The history below lists the session just stored.
    expect(screen.getByText("2 sessions")).toBeTruthy();
    await click("Done");
    expect(shown.summary()).toBe(false);
    expect(monitorStore.getState().sessionSeconds).toBe(3);
  });

  it("opening the warm-up closes the summary, which a later stop brings back", async () => {
    await mount();
    await click("Start");
    await click("Start");
    await tick(2);
    await click("Stop");
    await click("Start");
    expect([shown.summary(), shown.warmup()]).toEqual([false, true]);
    await click("Start");
    await tick(2);
    await click("Stop");
    expect(shown.summary()).toBe(true);
    // Done's counters went on: the second record holds both runs.
    const history = JSON.parse(localStorage.getItem(HISTORY_KEY)!);
    expect(history.map((r: { durationSeconds: number }) => r.durationSeconds)).toEqual([2, 4]);
  });
});

describe("a lost microphone in the main view", () => {
  it("says so in words, shows no level, zone or alert, and names another device that took over", async () => {
    await mount();
    await click("Start");
    await click("Start");
    act(() => monitorStore.getState().setLevel(90));
    await tick(2);
    act(() => monitorStore.setState({ effectiveTier: 3 }));
    act(() => monitorStore.getState().setMicLost(true));
    expect(screen.getByTestId("mic-notice").textContent).toBe(
      "Microphone lost — waiting for it to come back",
    );
    expect(screen.getByTestId("live-level").textContent).toBe("—");
    expect(screen.getByTestId("live-zone").textContent).toBe("MIC LOST");
    expect(document.querySelector(".main-view")!.getAttribute("data-tier")).toBe("0");
    expect(screen.getByTestId("session-timer").textContent).toBe("00:02");

    act(() => {
      monitorStore.getState().setMicInUse("USB headset");
      monitorStore.getState().setMicLost(false);
    });
    expect(screen.getByTestId("mic-notice").textContent).toBe("Now using USB headset");
    expect(screen.getByTestId("live-level").textContent).toBe("90");
    expect(screen.getByTestId("live-zone").textContent).toBe("TOO LOUD");
    await click("Stop");
    expect(screen.queryByTestId("mic-notice")).toBeNull();
  });
});

describe("the keys", () => {
  const key = (k: string) => new KeyboardEvent("keydown", { key: k, cancelable: true });
  type Case = {
    state: Partial<MonitorState>;
    warmup?: boolean;
    key: string;
    calls: string[];
    prevented: boolean;
    after?: Partial<{
      warmup: boolean;
      summary: boolean;
      mini: boolean;
      seconds: number;
      peak: number;
    }>;
  };
  const cases: [string, Case][] = [
    [
      "Space, warm-up open: Start",
      {
        state: {},
        warmup: true,
        key: " ",
        calls: ["start default"],
        prevented: true,
        after: { warmup: false },
      },
    ],
    [
      "Space, monitoring: Stop",
      {
        state: { isActive: true, sessionSeconds: 4 },
        key: " ",
        calls: ["stop"],
        prevented: true,
        after: { summary: true },
      },
    ],
    [
      "Space, idle: open the warm-up",
      { state: {}, key: " ", calls: [], prevented: true, after: { warmup: true } },
    ],
    [
      "p, monitoring: Pause",
      { state: { isActive: true }, key: "p", calls: ["pause"], prevented: true },
    ],
    [
      "p, paused: Resume",
      { state: { isActive: true, isPaused: true }, key: "p", calls: ["resume"], prevented: true },
    ],
    ["p, idle: nothing, default kept", { state: {}, key: "p", calls: [], prevented: false }],
    [
      "P, monitoring: nothing",
      { state: { isActive: true }, key: "P", calls: [], prevented: false },
    ],
    [
      "Escape: mini mode",
      { state: {}, key: "Escape", calls: [], prevented: true, after: { mini: true } },
    ],
    [
      "r, stopped with time: reset",
      {
        state: { sessionSeconds: 9 },
        key: "r",
        calls: [],
        prevented: false,
        after: { seconds: 0 },
      },
    ],
    [
      "r, stopped without time: nothing",
      // A start stopped within its first second: the peak of that moment stays.
      { state: { peakLevel: 40 }, key: "r", calls: [], prevented: false, after: { peak: 40 } },
    ],
    [
      "r, monitoring: nothing",
      {
        state: { isActive: true, sessionSeconds: 9 },
        key: "r",
        calls: [],
        prevented: false,
        after: { seconds: 9 },
      },
    ],
    [
      "R, stopped with time: nothing",
      {
        state: { sessionSeconds: 9 },
        key: "R",
        calls: [],
        prevented: false,
        after: { seconds: 9 },
      },
    ],
  ];

  it.each(cases)("%s", (_, c) => {
    const monitor = fakeMonitor();
    const root = new RootController({ monitor, micError: () => MIC_ERROR });
    monitorStore.setState(c.state);
    if (c.warmup) root.openWarmup();
    const e = key(c.key);
    root.onKeyDown(e);
    expect(monitor.calls).toEqual(c.calls);
    expect(e.defaultPrevented).toBe(c.prevented);
    const v = root.view.getState();
    const s = monitorStore.getState();
    const after = {
      warmup: v.warmup,
      summary: v.summary,
      mini: s.isMiniMode,
      seconds: s.sessionSeconds,
      peak: s.peakLevel,
    };
    expect(after).toMatchObject(c.after ?? { warmup: false, summary: false, mini: false });
  });

  it("a held key acts once: its repeats are suppressed and do nothing", () => {
    const monitor = fakeMonitor();
    const root = new RootController({ monitor, micError: () => MIC_ERROR });
    const held = (k: string) => {
      const e = new KeyboardEvent("keydown", { key: k, cancelable: true, repeat: true });
      root.onKeyDown(e);
      return e.defaultPrevented;
    };
    expect([held(" "), held("Escape")]).toEqual([true, true]);
    monitorStore.setState({ isActive: true });
    expect(held("p")).toBe(true);
    expect(monitor.calls).toEqual([]);
    expect(root.view.getState().warmup).toBe(false);
    expect(monitorStore.getState()).toMatchObject({ isMiniMode: false, isPaused: false });
    expect(sent("set_mini_mode")).toEqual([]);
  });

  it("Space while a start waits for the microphone leaves no warm-up behind once it runs", async () => {
    const monitor = fakeMonitor();
    let open = () => {};
    monitor.start = (mic: string) => {
      monitor.calls.push(`start ${mic}`);
      return new Promise<void>((resolve) => {
        open = () => {
          monitorStore.getState().setActive(true);
          resolve();
        };
      });
    };
    const root = new RootController({ monitor, micError: () => MIC_ERROR });
    const space = () => root.onKeyDown(key(" "));
    space();
    space(); // starts, and the microphone takes its time
    space(); // not monitoring yet: the warm-up opens again
    expect(root.view.getState().warmup).toBe(true);
    open();
    await Promise.resolve();
    expect(root.view.getState().warmup).toBe(false);
    space(); // so this one stops instead of starting again
    expect(monitor.calls).toEqual(["start default", "stop"]);
  });

  it("r after a stop hides the summary with the counters it resets", async () => {
    await mount();
    await click("Start");
    await click("Start");
    await tick(5);
    await press("r");
    expect(monitorStore.getState().sessionSeconds).toBe(5); // monitoring: r does nothing
    await click("Stop");
    expect(shown.summary()).toBe(true);
    await press("R");
    expect(shown.summary()).toBe(true);
    await press("r");
    expect(shown.summary()).toBe(false);
    expect(monitorStore.getState().sessionSeconds).toBe(0);
  });

  it("are the control's own in the range control, the drop-down and a button reached by keyboard", async () => {
    const { monitor } = await mount();
    const range = screen.getByRole("slider");
    expect(await press(" ", range)).toBe(false);
    expect(await press("Escape", range)).toBe(false);
    const select = document.createElement("select");
    document.body.append(select);
    expect(await press(" ", select)).toBe(false);
    select.remove();
    expect(shown.warmup()).toBe(false);
    expect(monitorStore.getState().isMiniMode).toBe(false);

    // Focus left on a button by the pointer: Space keeps the window's meaning.
    const start = button("Start")!;
    fireEvent.pointerDown(start);
    start.focus();
    expect(await press(" ", start)).toBe(true);
    expect(shown.warmup()).toBe(true);
    // Reached by Tab: Space is left to the button to press (the engine then clicks it).
    await press("Tab");
    expect(await press(" ", button("Start")!)).toBe(false);
    expect(monitor.calls).toEqual([]);
    fireEvent.pointerDown(button("Start")!);
    expect(await press(" ", button("Start")!)).toBe(true);
    expect(monitor.calls).toEqual(["start default"]);
  });

  it("work while the wizard shows: Escape switches to the bar, Space readies a start", async () => {
    const { monitor } = await mount({ isCalibrated: false });
    expect(await press("Escape")).toBe(true);
    expect(sent("set_mini_mode")).toEqual([{ active: true, position: "top-right" }]);
    expect(shown.bar()).toBe(true);
    await press(" ");
    await press(" ");
    expect(monitor.calls).toEqual(["start default"]);
    expect(await press("Escape")).toBe(true);
    expect(shown.wizard()).toBe(true);
  });

  it("stop listening when the root goes away", async () => {
    const { monitor, unmount } = await mount();
    unmount();
    await press(" ");
    await press(" ");
    await press("Escape");
    expect(monitor.calls).toEqual([]);
    expect(monitorStore.getState().isMiniMode).toBe(false);
    expect(window.__toggleMiniMode).toBeUndefined();
  });
});

describe("mini-mode switching", () => {
  const shortcut = (state: "Pressed" | "Released", which = "M") =>
    act(() =>
      window.__tonvelaHostEvent?.({
        type: "shortcut",
        shortcut: `CommandOrControl+Shift+${which}`,
        state,
      }),
    );
  const bar = () => screen.queryByTestId("mini-bar");
  const shortcutsReady = async () => {
    await settle();
    expect(sent("shortcut.register")).toHaveLength(2);
  };

  it.each([
    [
      "the Mini Mode button, then Escape in the bar",
      [() => click("Mini Mode"), () => press("Escape")],
    ],
    ["the Escape key", [() => press("Escape"), () => press("Escape")]],
    [
      "the tray's page script",
      [() => act(() => window.__toggleMiniMode!()), () => act(() => window.__toggleMiniMode!())],
    ],
    ["the global shortcut", [() => shortcut("Pressed"), () => shortcut("Pressed")]],
  ])("%s: the store first, then the host, never waited for", async (_, [enter, leave]) => {
    // A host that never answers must not hold anything up.
    answers.set_mini_mode = () => new Promise(() => {});
    await mount();
    await shortcutsReady();
    monitorStore.getState().setMiniPosition("top-left");
    await enter!();
    expect(bar()).not.toBeNull();
    await leave!();
    expect(bar()).toBeNull();
    await enter!();
    expect(sent("set_mini_mode")).toEqual([
      { active: true, position: "top-left" },
      { active: false, position: "top-left" },
      { active: true, position: "top-left" },
    ]);
    const commands = hostLog.filter((c) => c.cmd === "set_mini_mode");
    expect(commands.map((c) => c.storeMini)).toEqual([true, false, true]);
  });

  it("a click on the bar leaves with active false alone; a released shortcut does nothing", async () => {
    await mount();
    await shortcutsReady();
    await shortcut("Pressed");
    await shortcut("Released");
    fireEvent.click(bar()!);
    await settle();
    expect(bar()).toBeNull();
    expect(sent("set_mini_mode")).toEqual([
      { active: true, position: "top-right" },
      { active: false },
    ]);
  });
});

describe("monitoring from the bar and the global toggle", () => {
  const toggle = () =>
    act(() =>
      window.__tonvelaHostEvent?.({
        type: "shortcut",
        shortcut: "CommandOrControl+Shift+V",
        state: "Pressed",
      }),
    );

  it("a stop in the bar keeps the summary for the main view; Start there begins at once", async () => {
    const { monitor } = await mount();
    await press("Escape");
    fireEvent.click(screen.getByRole("button", { name: "Start" }));
    await settle();
    expect(monitor.calls).toEqual(["start default"]);
    await tick(4);
    fireEvent.click(screen.getByRole("button", { name: "Stop" }));
    await settle();
    expect(shown.summary()).toBe(false);
    expect(localStorage.getItem(HISTORY_KEY)).toBeNull(); // stored when it shows
    await press("Escape");
    expect(shown.summary()).toBe(true);
    expect(JSON.parse(localStorage.getItem(HISTORY_KEY)!)).toHaveLength(1);
  });

  it("a failed start in the bar shows nothing there; the message waits in the main view", async () => {
    const { monitor } = await mount();
    await press("Escape");
    monitor.refuseNext();
    fireEvent.click(screen.getByRole("button", { name: "Start" }));
    await settle();
    expect(screen.queryByText(MIC_ERROR)).toBeNull();
    await press("Escape");
    expect(screen.getByRole("alert").textContent).toBe(MIC_ERROR);
  });

  it("the toggle opens the warm-up, starts at once while it is open, and stops", async () => {
    const { monitor } = await mount();
    await settle();
    await toggle();
    expect(shown.warmup()).toBe(true);
    expect(monitor.calls).toEqual([]);
    await toggle();
    expect(monitor.calls).toEqual(["start default"]);
    await tick(2);
    await toggle();
    expect(monitor.calls).toEqual(["start default", "stop"]);
    expect(shown.summary()).toBe(true);
    await toggle();
    expect([shown.summary(), shown.warmup()]).toEqual([false, true]);
    expect(monitor.calls).toEqual(["start default", "stop"]);
  });

  it("a stop while Settings is open leaves the focus there; the summary gets it when Settings goes", async () => {
    await mount();
    await click("Start");
    await click("Start");
    await tick(2);
    await click("Settings");
    const settings = screen.getByRole("dialog", { name: "Settings" });
    expect(settings.contains(document.activeElement)).toBe(true);
    await toggle();
    const summary = screen.getByRole("dialog", { name: "Session Summary" });
    expect(settings.contains(document.activeElement)).toBe(true);
    fireEvent.keyDown(document.activeElement!, { key: "Tab" });
    expect(summary.contains(document.activeElement)).toBe(false);
    await click("Close");
    expect(document.activeElement).toBe(summary);
  });

  it.each([
    ["a second press", () => toggle()],
    [
      "the warm-up's end",
      () =>
        act(() => {
          vi.advanceTimersByTime(16_000);
        }),
    ],
  ])(
    "in the bar the warm-up shows its breath and the time left, and %s starts",
    async (_, then) => {
      vi.useFakeTimers();
      onTestFinished(() => {
        vi.useRealTimers();
      });
      const { monitor } = await mount();
      await press("Escape");
      await toggle();
      const warmup = () => screen.queryByTestId("mini-warmup");
      // What the bar shows: its hidden name for the keyboard is not drawn.
      const info = () =>
        [...document.querySelectorAll(".mini-bar__info > :not([hidden])")]
          .map((e) => e.textContent)
          .join("");
      expect(info()).toBe("Breathe in0:24");
      await act(() => {
        vi.advanceTimersByTime(4_000);
      });
      expect(info()).toBe("Breathe out0:20");
      await act(() => {
        vi.advanceTimersByTime(4_000);
      });
      expect([info(), monitor.calls]).toEqual(["Breathe in0:16", []]);
      await then();
      await settle();
      expect(monitor.calls).toEqual(["start default"]);
      expect(warmup()).toBeNull();
      expect(monitorStore.getState().isMiniMode).toBe(true);
    },
  );
});

describe("the crash screen", () => {
  // A view that fails while drawing, once the test arms it and the drop count changes.
  let armed = false;
  function Fragile() {
    const drops = useMonitor((s) => s.tooLoudCount);
    if (armed && drops > 0) throw new Error(`gauge broke at ${drops}`);
    return null;
  }

  beforeEach(() => {
    armed = false;
  });

  async function crash(failure?: () => never) {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const reload = vi.fn();
    const monitor = fakeMonitor();
    monitorStore.setState({ isCalibrated: true });
    const Thrower = failure ? () => failure() : Fragile;
    render(
      <CrashGuard reload={reload}>
        <AppRoot services={{ monitor, loadFeed: quietFeed }} />
        <Thrower />
      </CrashGuard>,
    );
    await settle();
    return { log, reload, monitor };
  }

  it("replaces the page, and Try Again brings a fresh root over the same store", async () => {
    const { log, reload, monitor } = await crash();
    await click("Start");
    await click("Start");
    await tick(7);
    await click("Stop");
    await click("Start"); // the warm-up is open when the view fails
    armed = true;
    await act(() => monitorStore.setState({ tooLoudCount: 2 }));

    expect(screen.getByRole("heading").textContent).toBe("Something went wrong");
    expect(screen.getByText("gauge broke at 2")).toBeTruthy();
    expect(button("Start")).toBeNull();
    const report = log.mock.calls.find((c) => c[0] === "Tonvela crashed:");
    expect(String(report?.[1])).toMatch(/gauge broke at 2/);
    expect(String(report?.[2])).toMatch(/Fragile/);

    armed = false;
    const configsBefore = sent("get_config").length;
    await click("Try Again");
    // No calibration again, the counters as they were, and a root that starts over.
    expect(shown.wizard()).toBe(false);
    expect(monitorStore.getState()).toMatchObject({ sessionSeconds: 7, tooLoudCount: 2 });
    expect(shown.warmup()).toBe(false);
    expect(sent("get_config").length).toBe(configsBefore + 1);
    await click("Start");
    await click("Start");
    expect(monitor.calls).toEqual(["start default", "stop", "start default"]);
    expect(reload).not.toHaveBeenCalled();
  });

  it.each([
    ["in the main window it leaves the window as it is", false, []],
    ["in the bar it brings the window back to its full size first", true, [{ active: false }]],
  ])("%s", async (_, mini, calls) => {
    monitorStore.setState({ isMiniMode: mini });
    await crash();
    const before = sent("set_mini_mode").length;
    armed = true;
    await act(() => monitorStore.setState({ tooLoudCount: 1 }));
    expect(screen.getByRole("heading").textContent).toBe("Something went wrong");
    expect(sent("set_mini_mode").slice(before)).toEqual(calls);
    expect(monitorStore.getState().isMiniMode).toBe(false);
  });

  it("shows a stock text for a failure without a message; Reload App reloads", async () => {
    const { reload } = await crash(() => {
      throw new Error("");
    });
    expect(screen.getByText("An unexpected error occurred.")).toBeTruthy();
    await click("Reload App");
    expect(reload).toHaveBeenCalledTimes(1);
  });
});

describe("the main column's alert look", () => {
  const BORDER = "inset 0 0 0 2px var(--zone-too-loud)";
  const pulse = (border: string, glow: string, alpha: string) =>
    `inset 0 0 0 ${border}px var(--zone-too-loud), 0 0 ${glow}px rgba(255, 23, 68, ${alpha})`;
  const REST = pulse("2.00", "8.00", "0.300");
  const PEAK = pulse("3.00", "20.00", "0.700");

  it.each([
    ["tier 0", 0, 300, {}],
    ["tier 1: a steady border", 1, 300, { boxShadow: BORDER }],
    ["tier 2 at rest", 2, 0, { boxShadow: REST }],
    ["tier 2 at its midpoint", 2, 500, { boxShadow: PEAK }],
    ["tier 2 a cycle on", 2, 1000, { boxShadow: REST }],
    ["tier 3 at its midpoint", 3, 250, { boxShadow: PEAK }],
    ["tier 3 half way through the shake", 3, 200, { transform: "translateX(0.00px)" }],
    ["tier 3 at a quarter of the shake", 3, 100, { transform: "translateX(-2.00px)" }],
    ["tier 3 at three quarters of the shake", 3, 300, { transform: "translateX(2.00px)" }],
    ["tier 2, reduced motion: the border and glow at rest", 2, undefined, { boxShadow: REST }],
    ["tier 3, reduced motion: no shake", 3, undefined, { boxShadow: REST }],
  ])("%s", (_, tier, elapsed, want) => {
    const style = alertStyle(tier, elapsed);
    expect(style).toMatchObject(want);
    if (elapsed === undefined || tier < 3) expect(style.transform).toBeUndefined();
  });

  it("applies the zone's background and the tier only while monitoring", async () => {
    await mount();
    const column = () => document.querySelector<HTMLElement>(".main-view")!;
    await act(() => monitorStore.setState({ effectiveTier: 1 }));
    expect([column().style.background, column().style.boxShadow]).toEqual(["", ""]);
    await act(() => monitorStore.setState({ isActive: true }));
    expect(column().style.boxShadow).toBe(BORDER);
    expect(column().style.background).toMatch(/#0a1f12|rgb\(10, 31, 18\)/); // SILENT's
    await act(() => monitorStore.setState({ isActive: false }));
    expect([column().style.background, column().style.boxShadow]).toEqual(["", ""]);
  });
});
