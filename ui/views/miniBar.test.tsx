import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import i18next from "i18next";
import "../i18n";
import { invokeHost } from "../bridge/invokeHost";
import { initialMonitorState, monitorStore } from "../engine/monitorStore";
import type { Zone, ZoneName } from "../engine/types";
import { CLICKS_KEY } from "../sponsors/clicks";
import { BUILTIN_FEED, FEED_CACHE_KEY } from "../sponsors/feed";
import { AppRoot } from "./AppRoot";
import { formatMiniTimer } from "./format";
import { MiniBar } from "./MiniBar";
import { barAlertLook } from "./miniBarLook";
import { VIEW_FRAME_MS } from "./useMonitor";

// Every part of the bar that shows text translates it: counting the lookups tells which parts
// a change redrew.
const translated = vi.hoisted(() => ({ count: 0 }));
vi.mock("react-i18next", async (importOriginal) => {
  const real = await importOriginal<typeof import("react-i18next")>();
  return {
    ...real,
    useTranslation: (...args: Parameters<typeof real.useTranslation>) => {
      translated.count++;
      return real.useTranslation(...args);
    },
  };
});

vi.mock("../bridge/invokeHost", () => ({
  invokeHost: vi.fn(() => Promise.resolve(undefined)),
  hostAvailable: () => false,
}));

// Zone rows as the store holds them, written out so a wrong colour in the table shows here.
const zone = (name: ZoneName, color: string): Zone => ({ name, max: 0, color, bg: "#000000" });
const SILENT = zone("SILENT", "#2ecc71");
const GOOD = zone("GOOD", "#76ff03");
const TOO_LOUD = zone("TOO_LOUD", "#ff1744");

const actions = () => ({
  onStart: vi.fn(),
  onStop: vi.fn(),
  onPause: vi.fn(),
  onResume: vi.fn(),
});

/** Everything the page told the host about the mini window, in order. */
const miniCalls = () =>
  vi
    .mocked(invokeHost)
    .mock.calls.filter(([cmd]) => cmd === "set_mini_mode")
    .map(([, args]) => args);

const advance = (ms: number) =>
  act(async () => {
    vi.advanceTimersByTime(ms);
  });
const row = () => screen.queryByTestId("mini-row");
const bar = () => screen.getByTestId("mini-bar");

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers({ now: new Date("2026-03-01T10:00:00Z") });
  monitorStore.setState({ ...initialMonitorState(), isMiniMode: true, miniPosition: "top-left" });
  vi.mocked(invokeHost).mockClear();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

/** The bar as the app shows it, with the feed load answered (no host: the built-in list). */
async function showBar(props = actions()) {
  const view = render(
    <StrictMode>
      <MiniBar {...props} />
    </StrictMode>,
  );
  await act(async () => {});
  return { ...view, props };
}

const SHOW = { active: true, position: "top-left", height: 84 };
const HIDE = { active: true, position: "top-left", height: 44 };

describe("the recommendation row", () => {
  it("shows 1 s after the bar, hides 15 s later, and comes back 300 s after the first showing", async () => {
    await showBar();
    await advance(999);
    expect([row(), miniCalls()]).toEqual([null, []]);

    await advance(1); // 1 s
    expect(row()?.dataset.sponsor).toBe("nhs-laryngitis");
    expect(row()?.textContent).toBe("NHS — Laryngitis and a hoarse voiceVisit×");
    expect(miniCalls()).toEqual([SHOW]);

    await advance(14_999); // 15.999 s
    expect(row()).not.toBeNull();
    await advance(1); // 16 s
    expect([row(), miniCalls()]).toEqual([null, [SHOW, HIDE]]);

    await advance(284_999); // 300.999 s
    expect(miniCalls()).toHaveLength(2);
    await advance(1); // 301 s: the rotation moved on
    expect(row()?.dataset.sponsor).toBe("nih-nidcd-voice");
    await advance(15_000);
    expect([row(), miniCalls()]).toEqual([null, [SHOW, HIDE, SHOW, HIDE]]);
  });

  it("close hides it at once and cancels the pending hide; the next showing keeps its time", async () => {
    await showBar();
    await advance(5000);
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect([row(), miniCalls()]).toEqual([null, [SHOW, HIDE]]);
    expect(monitorStore.getState().isMiniMode).toBe(true);

    await advance(20_000); // past where the hide would have fired
    expect(miniCalls()).toEqual([SHOW, HIDE]);
    await advance(276_000); // 301 s
    expect(miniCalls()).toEqual([SHOW, HIDE, SHOW]);
  });

  it("a click on it counts, opens the tracked link and hides it, without leaving mini mode", async () => {
    await showBar();
    await advance(1000);
    fireEvent.click(row()!);
    expect(JSON.parse(localStorage.getItem(CLICKS_KEY)!)).toEqual({ "nhs-laryngitis": 1 });
    expect(vi.mocked(invokeHost)).toHaveBeenCalledWith("opener.open_url", {
      url: "https://www.nhs.uk/conditions/laryngitis/?utm_source=tonvela&utm_medium=mini&utm_campaign=nhs-laryngitis",
    });
    expect([row(), monitorStore.getState().isMiniMode]).toEqual([null, true]);
    await advance(20_000);
    expect(miniCalls()).toEqual([SHOW, HIDE]);
  });

  it("while too loud, rotates among the sponsors that list the too-loud zone", async () => {
    const listing = (id: string, zones: ZoneName[], priority: number) => ({
      ...BUILTIN_FEED.sponsors[0]!,
      id,
      contextZones: zones,
      priority,
    });
    const sponsors = [
      listing("calm", ["GOOD"], 1),
      listing("loud-b", ["TOO_LOUD"], 2),
      listing("loud-a", ["TOO_LOUD"], 1),
    ];
    localStorage.setItem(
      FEED_CACHE_KEY,
      JSON.stringify({ data: { sponsors, settings: {} }, fetchedAt: Date.now() }),
    );
    monitorStore.setState({ zone: TOO_LOUD });
    await showBar();
    // The first showing moves the rotation on once: the second of the zone's candidates.
    await advance(1000);
    expect(row()?.dataset.sponsor).toBe("loud-b");
    await advance(300_000);
    expect(row()?.dataset.sponsor).toBe("loud-a");
  });

  it("sends nothing once the bar has gone, also while the row was showing", async () => {
    const { unmount } = await showBar();
    await advance(3000);
    unmount();
    await advance(600_000);
    expect(miniCalls()).toEqual([SHOW]);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("leaving mini mode from the bar", () => {
  it("a click on the bar sends set_mini_mode false alone, and no resize follows", async () => {
    monitorStore.setState({ isCalibrated: true });
    render(<AppRoot />);
    await act(async () => {});
    await advance(2000);
    expect(row()).not.toBeNull();

    // A press on a button let go elsewhere on the bar reaches the bar as a click: it stays.
    fireEvent.mouseDown(within(bar()).getAllByRole("button")[0]!);
    fireEvent.click(bar());
    expect(monitorStore.getState().isMiniMode).toBe(true);

    fireEvent.mouseDown(bar());
    fireEvent.click(bar());
    expect(monitorStore.getState().isMiniMode).toBe(false);
    expect(screen.queryByTestId("mini-bar")).toBeNull();
    await advance(600_000);
    expect(miniCalls()).toEqual([SHOW, { active: false }]);
  });

  it.each([
    ["idle", {}, ["Start"], "onStart"],
    ["running", { isActive: true }, ["Stop", "Pause"], "onPause"],
    ["paused", { isActive: true, isPaused: true }, ["Stop", "Resume"], "onResume"],
  ] as const)(
    "%s: the bar's buttons run their own action and stay in mini mode",
    async (_case, state, labels, second) => {
      monitorStore.setState(state);
      const { props } = await showBar();
      // The zone and timer part, the keyboard's way back to the main window, is named by its texts.
      const buttons = screen.getAllByRole("button").filter((b) => b.hasAttribute("aria-label"));
      expect(buttons.map((b) => b.getAttribute("aria-label"))).toEqual(labels);
      for (const b of buttons) fireEvent.click(b);
      const ran = Object.entries(props)
        .filter(([, fn]) => fn.mock.calls.length === 1)
        .map(([name]) => name)
        .sort();
      const first = labels[0] === "Start" ? "onStart" : "onStop";
      expect(ran).toEqual([...new Set([first, second])].sort());
      expect(monitorStore.getState().isMiniMode).toBe(true);
      expect(miniCalls()).toEqual([]);
    },
  );
});

describe("the buttons' tooltips", () => {
  it.each([
    ["en", ["Start", "Stop", "Pause", "Resume"]],
    ["es", ["Iniciar", "Detener", "Pausar", "Reanudar"]],
  ])("follow the state while the pointer rests on the button (%s)", async (language, words) => {
    await i18next.changeLanguage(language);
    const [start, stop, pause, resume] = words;
    await showBar();
    const hint = () => screen.queryByRole("tooltip")?.textContent;
    const buttons = () => within(bar()).getAllByRole("button");
    // The bar's own tooltip does not show over a button; the button's comes from the page.
    expect(buttons()[0]!.getAttribute("title")).toBe("");
    fireEvent.pointerEnter(buttons()[0]!);
    expect(hint()).toBe(start);
    // The start comes while the pointer rests there: the same button now stops.
    act(() => monitorStore.getState().setActive(true));
    expect(hint()).toBe(stop);
    fireEvent.pointerLeave(buttons()[0]!);
    expect(hint()).toBeUndefined();
    fireEvent.pointerEnter(buttons()[1]!);
    expect(hint()).toBe(pause);
    act(() => monitorStore.getState().setPaused(true));
    expect(hint()).toBe(resume);
    // The stop takes the second button away, and its tooltip with it.
    act(() => monitorStore.getState().setActive(false));
    expect(hint()).toBeUndefined();
  });
});

describe("the bar's face", () => {
  it("badge, strip and timer follow the store; paused reads PAUSED with an empty strip", async () => {
    // Not monitoring: the views' pace lets every change through at once.
    monitorStore.setState({ level: 64, zone: GOOD, sessionSeconds: 754 });
    await showBar();
    await advance(50); // the strip's ease
    // displayLevel(64) = √0.64 × 100 = 80
    const fill = screen.getByTestId("mini-level");
    expect([fill.style.width, fill.style.backgroundColor]).toEqual(["80.00%", "#76ff03"]);
    expect(screen.getByTestId("mini-zone").textContent).toBe("GOOD");
    expect(screen.getByTestId("mini-timer").textContent).toBe("12:34");

    act(() => monitorStore.setState({ level: 100, zone: TOO_LOUD }));
    await advance(50);
    expect(screen.getByTestId("mini-level").style.width).toBe("100.00%");
    expect(screen.getByTestId("mini-zone").textContent).toBe("TOO LOUD");

    act(() => monitorStore.setState({ isActive: true, isPaused: true, level: 0, zone: SILENT }));
    await advance(50);
    const badge = screen.getByTestId("mini-zone");
    expect([badge.textContent, badge.style.color]).toEqual(["PAUSED", "#2ecc71"]);
    expect(screen.queryByTestId("mini-level")).toBeNull();
  });

  it("a lost microphone reads MIC LOST with the message as its tooltip, an empty strip and no alert", async () => {
    monitorStore.setState({ isActive: true, level: 90, zone: TOO_LOUD, effectiveTier: 3 });
    await showBar();
    act(() => monitorStore.getState().setMicLost(true));
    await advance(50);
    const badge = screen.getByTestId("mini-zone");
    expect([badge.textContent, badge.title]).toEqual([
      "MIC LOST",
      "Microphone lost — waiting for it to come back",
    ]);
    expect(screen.queryByTestId("mini-level")).toBeNull();
    expect(bar().getAttribute("data-tier")).toBe("0");
  });

  it("a new zone fades the strip, the border and the glow in the views' redraws", async () => {
    monitorStore.setState({ level: 64, zone: GOOD, isActive: true });
    await showBar();
    await advance(200);
    const looks = () => [
      bar().style.borderColor,
      bar().style.boxShadow,
      screen.getByTestId("mini-level").style.backgroundColor,
    ];
    expect(looks()).toEqual(["#76ff0340", "0 0 4px #76ff0320", "#76ff03"]);
    // Monitoring: a level each view period, the zone changing with the first.
    const seen = [];
    for (let i = 0; i <= 6; i++) {
      act(() => {
        vi.advanceTimersByTime(i === 0 ? 0 : VIEW_FRAME_MS);
        monitorStore.setState({ level: 10 + i, zone: SILENT });
      });
      seen.push(looks());
    }
    const silent = ["#2ecc7140", "0 0 4px #2ecc7120", "#2ecc71"];
    expect(seen[0]).toEqual(["#76ff0340", "0 0 4px #76ff0320", "#76ff03"]); // from where it stood
    // One view period in, every colour is on its way.
    for (const [i, now] of seen[1]!.entries()) {
      expect(now).not.toBe(seen[0]![i]);
      expect(now).not.toBe(silent[i]);
    }
    // The strip's colour takes 50 ms, the border and glow 150 ms: the second and the fifth step.
    expect(seen[2]![2]).toBe(silent[2]);
    expect(seen[4]!.slice(0, 2)).not.toEqual(silent.slice(0, 2));
    expect(seen[5]).toEqual(silent);
    expect(seen[6]).toEqual(silent);
  });

  it("a new level while monitoring redraws the strip and nothing else", async () => {
    monitorStore.setState({ zone: GOOD, isActive: true });
    await showBar();
    // A change beyond the level is drawn at once and starts the views' pace on this test's clock.
    act(() => monitorStore.setState({ sessionSeconds: 3 }));
    translated.count = 0;
    // Worked: displayLevel of 1, 4, 9, 16, 25 is 10, 20, 30, 40, 50.
    const widths = [];
    for (const level of [1, 4, 9, 16, 25]) {
      await advance(40); // a view period since the last redraw
      act(() => monitorStore.setState({ level }));
      await advance(50); // the strip's ease
      widths.push(screen.getByTestId("mini-level").style.width);
    }
    expect(widths).toEqual(["10.00%", "20.00%", "30.00%", "40.00%", "50.00%"]);
    expect(translated.count).toBe(0);
  });

  it("has no timer at 0 s and keeps the final time after a stop", async () => {
    await showBar();
    expect(screen.queryByTestId("mini-timer")).toBeNull();
    act(() => monitorStore.setState({ sessionSeconds: 7, isActive: false }));
    expect(screen.getByTestId("mini-timer").textContent).toBe("0:07");
  });

  it.each([
    [0, "0:00"],
    [7, "0:07"],
    [754, "12:34"],
    [4500, "75:00"],
  ])("timer of %i s reads %s", (seconds, text) => {
    expect(formatMiniTimer(seconds)).toBe(text);
  });
});

describe("the alert look", () => {
  it.each([
    // colour, tier, ms into the pulse, border, glow
    ["#76ff03", 0, 0, "#76ff0340", "0 0 4px #76ff0320"],
    ["#2ecc71", 0, 0, "#2ecc7140", "0 0 4px #2ecc7120"],
    ["#76ff03", 1, 0, "#ff1744", "0 0 4px #76ff0320"],
    ["#76ff03", 2, 0, "#ff1744", "0 0 4px #ff17444d"],
    // A quarter of the 1 s cycle is half way up the eased rise: 4 + 12 / 2 px, 0x4d + 0x66 / 2.
    ["#76ff03", 2, 250, "#ff1744", "0 0 10px #ff174480"],
    ["#76ff03", 2, 500, "#ff1744", "0 0 16px #ff1744b3"],
    ["#76ff03", 2, 1000, "#ff1744", "0 0 4px #ff17444d"],
    // Tier 3 pulses twice as fast, whatever the zone colour.
    ["#2ecc71", 3, 125, "#ff1744", "0 0 10px #ff174480"],
    ["#2ecc71", 3, 250, "#ff1744", "0 0 16px #ff1744b3"],
    ["#2ecc71", 3, 500, "#ff1744", "0 0 4px #ff17444d"],
  ])("%s at tier %i, %i ms: border %s, glow %s", (color, tier, ms, border, glow) => {
    const look = barAlertLook(color, tier, ms);
    expect([look.borderColor, look.boxShadow]).toEqual([border, glow]);
  });

  it("the bar pulses by itself at tier 3 and stands still at tier 1", async () => {
    monitorStore.setState({ zone: GOOD, effectiveTier: 3, isActive: true });
    await showBar();
    expect(bar().style.boxShadow).toBe("0 0 4px #ff17444d");
    await advance(250);
    // The last redraw before 250 ms is close to the top of the pulse (16 px at 250 ms).
    const blur = Number(/0 0 ([\d.]+)px/.exec(bar().style.boxShadow)![1]);
    expect(blur).toBeGreaterThan(14);
    expect(blur).toBeLessThanOrEqual(16);

    act(() => monitorStore.setState({ effectiveTier: 1 }));
    expect([bar().style.borderColor, bar().style.boxShadow]).toEqual([
      "#ff1744",
      "0 0 4px #76ff0320",
    ]);
  });

  it("a stop leaves no alert look: the tier the last levels reached no longer shows", async () => {
    // Stopping feeds no more levels, so the store keeps the tier of the last loud stretch.
    monitorStore.setState({ zone: GOOD, effectiveTier: 3, isActive: true });
    await showBar();
    act(() => monitorStore.setState({ isActive: false }));
    expect(bar().dataset.tier).toBe("0");
    await advance(200); // the border's fade
    expect([bar().style.borderColor, bar().style.boxShadow]).toEqual([
      "#76ff0340",
      "0 0 4px #76ff0320",
    ]);
    // And it stands still: no pulse goes on.
    await advance(250);
    expect(bar().style.boxShadow).toBe("0 0 4px #76ff0320");
  });
});
