import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import "../i18n";
import { invokeHost } from "../bridge/invokeHost";
import { writeClipboard } from "../bridge/clipboard";
import { initialMonitorState, monitorStore } from "../engine/monitorStore";
import type { ZoneTimes } from "../engine/types";
import { downloadTextFile } from "../host/download";
import { HISTORY_KEY, readSessionHistory, type SessionRecord } from "../sessions/history";
import { sessionStopped } from "../sessions/summaryRecord";
import { CLICKS_KEY } from "../sponsors/clicks";
import { BUILTIN_FEED, FEED_CACHE_KEY } from "../sponsors/feed";
import { ExportButton } from "./ExportButton";
import { HistoryPanel } from "./HistoryPanel";
import { SessionSummary } from "./SessionSummary";
import { SponsorCard } from "./SponsorCard";

vi.mock("../bridge/invokeHost", () => ({ invokeHost: vi.fn(() => Promise.resolve(undefined)) }));
vi.mock("../bridge/clipboard", () => ({ writeClipboard: vi.fn(() => Promise.resolve()) }));
vi.mock("../host/download", () => ({ downloadTextFile: vi.fn() }));

const zones = (z: Partial<ZoneTimes>): ZoneTimes => ({
  SILENT: 0,
  QUIET: 0,
  GOOD: 0,
  LOUD: 0,
  TOO_LOUD: 0,
  ...z,
});

const rec = (score: number, extra: Partial<SessionRecord> = {}): SessionRecord => ({
  date: "2026-01-05T14:03:07.123Z",
  score,
  durationSeconds: 60,
  bestStreak: 10,
  threshold: 70,
  ...extra,
});

afterEach(cleanup);

beforeEach(() => {
  localStorage.clear();
  monitorStore.setState(initialMonitorState());
  vi.mocked(invokeHost).mockClear();
  vi.mocked(writeClipboard).mockClear();
  vi.mocked(downloadTextFile).mockClear();
});

/** A stop after a session with these totals, and the summary that opens for it. */
function stopAndShow(totals: Partial<ReturnType<typeof monitorStore.getState>>) {
  monitorStore.setState(totals);
  sessionStopped();
  const onClose = vi.fn();
  const view = render(<SessionSummary onClose={onClose} />);
  return { ...view, onClose };
}

const session605 = {
  sessionSeconds: 605,
  zoneTime: zones({ GOOD: 400, QUIET: 90, LOUD: 115 }),
  bestStreak: 130,
  tooLoudCount: 3,
  peakLevel: 77.6,
  threshold: 70,
};

describe("SessionSummary", () => {
  it("the first session stores one record and shows no differences", () => {
    stopAndShow(session605);
    const list = readSessionHistory();
    expect(list).toHaveLength(1);
    expect(list[0]).toMatchObject({
      score: 100,
      durationSeconds: 605,
      bestStreak: 130,
      threshold: 70,
    });
    expect(screen.getByTestId("summary-score").textContent).toBe("100");
    expect(screen.queryByText(/vs last/)).toBeNull();
    expect(screen.queryByText(/s$/, { selector: ".summary__delta" })).toBeNull();
    expect(screen.getByText("78")).toBeTruthy(); // the peak, rounded
    expect(document.activeElement).toBe(screen.getByRole("dialog"));
  });

  it("shows differences to the previous session, and Done then another stop stores a combined third", () => {
    localStorage.setItem(
      HISTORY_KEY,
      JSON.stringify([rec(90, { durationSeconds: 570, bestStreak: 130 })]),
    );
    const first = stopAndShow(session605);
    expect(screen.getByText("+10 vs last")).toBeTruthy();
    expect(screen.getByText("+35s")).toBeTruthy();
    const same = screen.getByText("=s");
    expect(same.style.color).toBe("var(--text-muted)");
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    expect(first.onClose).toHaveBeenCalledOnce();
    first.unmount();
    // Shown again without a new stop (back from the mini bar): nothing more is stored.
    render(<SessionSummary onClose={() => {}} />);
    expect(readSessionHistory()).toHaveLength(2);
    cleanup();
    // Monitoring went on and stopped again: the counters include the first part.
    stopAndShow({ ...session605, sessionSeconds: 700, zoneTime: zones({ GOOD: 490, LOUD: 210 }) });
    const list = readSessionHistory();
    expect(list).toHaveLength(3);
    expect(list[2]).toMatchObject({ durationSeconds: 700, score: 88 });
    expect(screen.getByText("-12 vs last")).toBeTruthy();
  });

  it("compares with the stored sessions when storage refuses this one, also when shown again", () => {
    localStorage.setItem(
      HISTORY_KEY,
      JSON.stringify([rec(40, { durationSeconds: 100 }), rec(90, { durationSeconds: 600 })]),
    );
    const refuse = vi.spyOn(localStorage, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    try {
      const view = stopAndShow({ ...session605, sessionSeconds: 600 });
      expect(screen.getByText("+10 vs last")).toBeTruthy();
      expect(screen.getByText("=s")).toBeTruthy();
      view.unmount();
      render(<SessionSummary onClose={() => {}} />);
      expect(screen.getByText("+10 vs last")).toBeTruthy();
    } finally {
      refuse.mockRestore();
    }
    expect(readSessionHistory().map((r) => r.score)).toEqual([40, 90]);
  });

  describe("with a fake clock", () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());

    it("the slider sets the limit at once and sends one save with five fields, the last value", () => {
      monitorStore.setState({ selectedMic: "usb-2", soundAlerts: true, miniPosition: "top-left" });
      stopAndShow(session605);
      const slider = screen.getByRole("slider");
      for (const v of [65, 60, 55]) {
        fireEvent.change(slider, { target: { value: String(v) } });
        act(() => vi.advanceTimersByTime(200));
      }
      expect(monitorStore.getState().threshold).toBe(55);
      expect(screen.getByText("Limit: 55 — slide to adjust")).toBeTruthy();
      act(() => vi.advanceTimersByTime(500));
      const saves = vi.mocked(invokeHost).mock.calls.filter(([cmd]) => cmd === "save_config");
      expect(saves).toEqual([
        [
          "save_config",
          {
            config: {
              threshold: 55,
              selected_mic: "usb-2",
              mini_mode_default: false,
              sound_alerts: true,
              mini_position: "top-left",
            },
          },
        ],
      ]);
    });

    it("Accept Challenge lowers the limit, offers the next one and sends nothing", () => {
      localStorage.setItem(HISTORY_KEY, JSON.stringify([rec(70), rec(75)]));
      stopAndShow({ ...session605, threshold: 50 });
      expect(screen.getByText("47")).toBeTruthy();
      fireEvent.click(screen.getByRole("button", { name: "Accept Challenge" }));
      expect(monitorStore.getState().threshold).toBe(47);
      expect(screen.getByText("44")).toBeTruthy();
      act(() => vi.advanceTimersByTime(5000));
      expect(vi.mocked(invokeHost).mock.calls.filter(([cmd]) => cmd === "save_config")).toEqual([]);
    });

    it("copy writes the four lines and reads Copied! for two seconds", async () => {
      stopAndShow({
        sessionSeconds: 605,
        zoneTime: zones({ GOOD: 490, LOUD: 75, TOO_LOUD: 40 }),
        bestStreak: 130,
        tooLoudCount: 3,
        threshold: 70,
      });
      fireEvent.click(screen.getByRole("button", { name: "Copy Results" }));
      expect(writeClipboard).toHaveBeenCalledWith(
        "Tonvela Session — Score: 98 (Excellent)\nDuration: 10:05 | Best Streak: 02:10\n" +
          "Good Zone: 81% | Too Loud: 3 times\nThreshold: 70",
      );
      await act(async () => {});
      expect(screen.getByRole("button", { name: "Copied!" })).toBeTruthy();
      act(() => vi.advanceTimersByTime(2000));
      expect(screen.getByRole("button", { name: "Copy Results" })).toBeTruthy();
    });

    it("copies the limit the slider set, not the one the summary opened with", () => {
      stopAndShow(session605);
      fireEvent.change(screen.getByRole("slider"), { target: { value: "62" } });
      fireEvent.click(screen.getByRole("button", { name: "Copy Results" }));
      expect(vi.mocked(writeClipboard).mock.calls[0]![0]).toMatch(/\nThreshold: 62$/);
    });
  });

  it.each([
    [80, "Target hit! You stayed in the Good zone 80% of the time."],
    [79, "Goal: stay in Good/Quiet zone 80%+ of the time. You reached 79%."],
  ])("reads the target line for %i percent good", (good, line) => {
    stopAndShow({
      ...session605,
      sessionSeconds: 100,
      zoneTime: zones({ GOOD: good, LOUD: 100 - good }),
    });
    expect(document.querySelector(".summary__target")!.textContent).toBe(line);
  });

  it.each([
    ["25 %", 25, "loud-help"],
    ["exactly 20 %", 20, "calm-help"],
  ])("recommends by the session's zone at %s too loud", async (_name, tooLoud, shown) => {
    // Only a feed whose sponsors list different zones lets the zone change the pick.
    const only = (id: string, zone: string, priority: number) => ({
      ...BUILTIN_FEED.sponsors[0]!,
      id,
      contextZones: [zone],
      priority,
    });
    localStorage.setItem(
      FEED_CACHE_KEY,
      JSON.stringify({
        data: {
          sponsors: [only("calm-help", "GOOD", 2), only("loud-help", "TOO_LOUD", 1)],
          settings: {},
        },
        fetchedAt: Date.now(),
      }),
    );
    stopAndShow({
      ...session605,
      sessionSeconds: 100,
      zoneTime: zones({ TOO_LOUD: tooLoud, GOOD: 100 - tooLoud }),
    });
    await act(async () => {});
    expect(document.querySelector(".sponsor-inline")!.getAttribute("data-sponsor")).toBe(shown);
  });

  it("a refused clipboard write leaves the button as it was", async () => {
    vi.mocked(writeClipboard).mockRejectedValueOnce(new Error("denied"));
    stopAndShow(session605);
    fireEvent.click(screen.getByRole("button", { name: "Copy Results" }));
    await act(async () => {});
    expect(writeClipboard).toHaveBeenCalledOnce();
    expect(screen.getByRole("button", { name: "Copy Results" })).toBeTruthy();
  });

  it("New Session resets the counters and closes", () => {
    const { onClose } = stopAndShow(session605);
    fireEvent.click(screen.getByRole("button", { name: "New Session" }));
    expect(monitorStore.getState().sessionSeconds).toBe(0);
    expect(onClose).toHaveBeenCalledOnce();
  });
});

describe("HistoryPanel", () => {
  it("draws under a detected code that Intl refuses, as a C locale gives", async () => {
    const i18n = (await import("i18next")).default;
    const before = i18n.language;
    try {
      await i18n.changeLanguage("c");
      expect(() => new Intl.DateTimeFormat(i18n.language)).toThrow(RangeError);
      localStorage.setItem(HISTORY_KEY, JSON.stringify([rec(80), rec(70)]));
      render(<HistoryPanel />);
      expect(screen.getByText("2 sessions")).toBeTruthy();
    } finally {
      await i18n.changeLanguage(before);
    }
  });

  // The record is stored at noon UTC, so the day is the 5th in every time zone from UTC-11 to
  // UTC+11; the hour and its half of the day are left open.
  it.each([
    ["en-GB", /^5 Jan, \d\d:\d\d$/],
    ["en-US", /^Jan 5, \d\d:\d\d\s[AP]M$/],
    ["es-MX", /^5 ene, \d\d:\d\d\s[ap]\.\s?m\.$/],
    ["es-ES", /^5 ene, \d\d:\d\d$/],
    ["c", /^Jan 5, \d\d:\d\d\s[AP]M$/],
  ])("dates its rows in the conventions of %s", async (language, shape) => {
    const i18n = (await import("i18next")).default;
    await i18n.changeLanguage(language);
    localStorage.setItem(
      HISTORY_KEY,
      JSON.stringify([rec(80), rec(70, { date: "2026-01-05T12:30:00.000Z" })]),
    );
    render(<HistoryPanel />);
    fireEvent.click(screen.getByRole("button", { name: /Show All|Ver Todo/ }));
    const newest = within(screen.getByTestId("history-details")).getAllByText(/\d\d:\d\d/)[0]!;
    expect(newest.textContent).toMatch(shape);
  });

  it("is not shown with fewer than two records", () => {
    localStorage.setItem(HISTORY_KEY, JSON.stringify([rec(80)]));
    render(<HistoryPanel />);
    expect(screen.queryByTestId("history-panel")).toBeNull();
  });

  it("shows count, trend and average, and lists the records newest first on request", () => {
    const scores = [90, 90, 90, 80, 80, 85];
    localStorage.setItem(
      HISTORY_KEY,
      JSON.stringify(scores.map((s, i) => rec(s, { threshold: 60 + i }))),
    );
    render(<HistoryPanel />);
    expect(screen.getByText("6 sessions")).toBeTruthy();
    expect(screen.getByText("Declining")).toBeTruthy();
    expect(screen.getByText("↓")).toBeTruthy();
    expect(screen.getByText("Avg: 82")).toBeTruthy();
    expect(screen.queryByTestId("history-details")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Show All" }));
    const rows = within(screen.getByTestId("history-details")).getAllByText(/^6\d$/);
    expect(rows.map((r) => r.textContent)).toEqual(["65", "64", "63", "62", "61", "60"]);
    fireEvent.click(screen.getByRole("button", { name: "Hide" }));
    expect(screen.queryByTestId("history-details")).toBeNull();
  });

  it("ignores a damaged record instead of failing", () => {
    localStorage.setItem(HISTORY_KEY, JSON.stringify([rec(80), { score: "x" }, rec(70)]));
    render(<HistoryPanel />);
    expect(screen.getByText("2 sessions")).toBeTruthy();
  });
});

describe("ExportButton", () => {
  const click = () => {
    render(<ExportButton />);
    fireEvent.click(screen.getByRole("button", { name: "Export CSV" }));
  };
  // 23:30 on 1 March in New York is already 2 March in UTC, and the file names take the UTC day.
  const day = "2026-03-02";
  let zoneBefore: string | undefined;
  beforeEach(() => {
    vi.useFakeTimers({ now: new Date("2026-03-02T04:30:00Z"), toFake: ["Date"] });
    zoneBefore = process.env.TZ;
    process.env.TZ = "America/New_York";
    expect(new Date().getDate()).toBe(1);
  });
  afterEach(() => {
    vi.useRealTimers();
    if (zoneBefore === undefined) delete process.env.TZ;
    else process.env.TZ = zoneBefore;
  });

  it.each([
    ["nothing stored: no download", null, null, []],
    [
      "history only",
      [rec(80, { durationSeconds: 65, bestStreak: 9 })],
      null,
      [`tonvela-sessions-${day}.csv`],
    ],
    ["clicks only", null, { a: 2 }, [`tonvela-sponsor-clicks-${day}.csv`]],
    [
      "both",
      [rec(80)],
      { a: 2 },
      [`tonvela-sessions-${day}.csv`, `tonvela-sponsor-clicks-${day}.csv`],
    ],
  ])("%s", (_n, history, clicks, files) => {
    if (history) localStorage.setItem(HISTORY_KEY, JSON.stringify(history));
    if (clicks) localStorage.setItem(CLICKS_KEY, JSON.stringify(clicks));
    click();
    expect(vi.mocked(downloadTextFile).mock.calls.map(([, name]) => name)).toEqual(files);
  });

  it("writes the history's lines", () => {
    localStorage.setItem(
      HISTORY_KEY,
      JSON.stringify([rec(80, { durationSeconds: 65, bestStreak: 9 })]),
    );
    click();
    expect(vi.mocked(downloadTextFile).mock.calls[0]![0]).toBe(
      "Date,Score,Duration,Best Streak,Threshold\n2026-01-05T14:03:07.123Z,80,01:05,00:09,70",
    );
  });
});

describe("SponsorCard", () => {
  const sponsor = { ...BUILTIN_FEED.sponsors[0]!, id: "a&b", url: "https://x.test/p#f", icon: "?" };

  it.each(["card", "inline"] as const)(
    "the %s counts a click and opens the tracked link in the browser, nowhere else",
    (variant) => {
      const outer = vi.fn();
      render(
        <div onClick={outer}>
          <SponsorCard sponsor={sponsor} variant={variant} />
        </div>,
      );
      expect(screen.getByText("✨")).toBeTruthy();
      fireEvent.click(screen.getByRole("button"));
      expect(outer).not.toHaveBeenCalled();
      expect(JSON.parse(localStorage.getItem(CLICKS_KEY)!)).toEqual({ "a&b": 1 });
      expect(invokeHost).toHaveBeenCalledWith("opener.open_url", {
        url: "https://x.test/p?utm_source=tonvela&utm_medium=sponsor&utm_campaign=a%26b#f",
      });
    },
  );
});
