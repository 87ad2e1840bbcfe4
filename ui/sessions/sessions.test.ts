import { beforeEach, describe, expect, it } from "vitest";
import { csvField, sessionsCsv, sponsorClicksCsv } from "./csv";
import { formatMinSec } from "./durationText";
import {
  HISTORY_BACKUP_KEY,
  HISTORY_KEY,
  appendSessionRecord,
  readSessionHistory,
  scoreTrend,
  sparkline,
  type SessionRecord,
} from "./history";
import {
  deltaColor,
  deltaText,
  goodPercent,
  resultsText,
  scoreColor,
  scoreLabel,
  sessionScore,
  sessionTip,
  suggestGoal,
} from "./score";

const rec = (score: number, extra: Partial<SessionRecord> = {}): SessionRecord => ({
  date: "2026-01-05T14:03:07.123Z",
  score,
  durationSeconds: 60,
  bestStreak: 10,
  threshold: 70,
  ...extra,
});

describe("sessionScore", () => {
  it.each([
    ["80 % good, nothing too loud", { GOOD: 80 }, 100, 100],
    ["80 % good, 10 % too loud", { GOOD: 40, QUIET: 40, TOO_LOUD: 10 }, 100, 95],
    ["50 % good, 20 % too loud (52.5 rounds up)", { GOOD: 50, TOO_LOUD: 20 }, 100, 53],
    ["40 % good", { QUIET: 40, LOUD: 60 }, 100, 50],
    ["all too loud clamps at 0", { TOO_LOUD: 100 }, 100, 0],
    ["all silent", { SILENT: 100 }, 100, 0],
    ["no seconds", { GOOD: 5 }, 0, 0],
    ["an exact half over an odd length (59.5 rounds up)", { GOOD: 79, TOO_LOUD: 19 }, 150, 60],
    ["an exact half over 6 s (12.5 rounds up)", { GOOD: 1, TOO_LOUD: 1 }, 6, 13],
  ])("%s", (_name, zones, seconds, score) => {
    expect(sessionScore(zones, seconds)).toBe(score);
  });

  it("good percent rounds halves up and is 0 without seconds", () => {
    expect(goodPercent({ GOOD: 1 }, 8)).toBe(13); // 12.5
    expect(goodPercent({ GOOD: 20, QUIET: 3 }, 40)).toBe(58); // 57.5
    expect(goodPercent({ GOOD: 1 }, 0)).toBe(0);
  });
});

describe("score bands", () => {
  it.each([
    [100, "summary.excellent", "#76ff03"],
    [90, "summary.excellent", "#76ff03"],
    [89, "summary.great", "#76ff03"],
    [75, "summary.great", "#76ff03"],
    [74, "summary.good", "#ffc107"],
    [60, "summary.good", "#ffc107"],
    [59, "summary.needsWork", "#ffc107"],
    [50, "summary.needsWork", "#ffc107"],
    [49, "summary.needsWork", "#ff1744"],
    [40, "summary.needsWork", "#ff1744"],
    [39, "summary.keepPracticing", "#ff1744"],
    [0, "summary.keepPracticing", "#ff1744"],
  ])("%i → %s in %s", (score, label, color) => {
    expect(scoreLabel(score)).toBe(label);
    expect(scoreColor(score)).toBe(color);
  });
});

describe("deltaText", () => {
  it.each([
    [4, "+4", "#76ff03"],
    [-4, "-4", "#ff1744"],
    [0, "=", "var(--text-muted)"],
  ])("%i → %s", (d, text, color) => {
    expect(deltaText(d)).toBe(text);
    expect(deltaColor(d)).toBe(color);
  });
});

describe("sessionTip: the first rule that holds", () => {
  it.each([
    ["no seconds", {}, 0, 0, 0, null],
    [
      "too loud above 30 % wins over spikes",
      { TOO_LOUD: 31, GOOD: 69 },
      100,
      20,
      0,
      "summary.tipTooLoudHigh",
    ],
    [
      "exactly 30 % too loud is not high",
      { TOO_LOUD: 30, LOUD: 70 },
      100,
      0,
      0,
      "summary.tipDefault",
    ],
    ["frequent spikes", { TOO_LOUD: 10, GOOD: 90 }, 100, 11, 100, "summary.tipFrequentSpikes"],
    [
      "ten episodes are not frequent",
      { TOO_LOUD: 10, GOOD: 90 },
      100,
      10,
      100,
      "summary.tipGreatSession",
    ],
    // Spikes are the advice only while the level is otherwise fine: under 15 % too loud.
    [
      "20 % too loud with 11 episodes",
      { TOO_LOUD: 20, LOUD: 80 },
      100,
      11,
      30,
      "summary.tipDefault",
    ],
    [
      "exactly 15 % too loud with 11 episodes",
      { TOO_LOUD: 15, LOUD: 85 },
      100,
      11,
      30,
      "summary.tipDefault",
    ],
    [
      "all silent with many episodes: spikes come first",
      { SILENT: 100 },
      100,
      11,
      0,
      "summary.tipFrequentSpikes",
    ],
    ["all silent", { SILENT: 100 }, 100, 0, 0, "summary.tipMostlySilent"],
    ["short streaks", { GOOD: 50, LOUD: 50 }, 100, 0, 29, "summary.tipShortStreaks"],
    ["great session", { GOOD: 80, LOUD: 20 }, 100, 0, 30, "summary.tipGreatSession"],
    ["otherwise", { GOOD: 40, LOUD: 60 }, 100, 0, 30, "summary.tipDefault"],
  ])("%s", (_name, zones, seconds, episodes, streak, tip) => {
    expect(sessionTip(zones, seconds, episodes, streak)).toBe(tip);
  });
});

describe("suggestGoal", () => {
  it.each([
    ["fewer than three records", [rec(90), rec(90)], 50, null],
    ["70, 75, 90 at limit 50", [rec(70), rec(75), rec(90)], 50, 47],
    ["after accepting 47", [rec(70), rec(75), rec(90)], 47, 44],
    ["one of the last three below 70", [rec(90), rec(69), rec(90)], 50, null],
    ["an old low score does not count", [rec(10), rec(70), rec(70), rec(70)], 50, 47],
    ["limit 33 still gives 30", [rec(90), rec(90), rec(90)], 33, 30],
    ["limit 32 would give 29", [rec(90), rec(90), rec(90)], 32, null],
  ])("%s", (_name, history, threshold, goal) => {
    expect(suggestGoal(history, threshold)).toBe(goal);
  });
});

describe("formatMinSec", () => {
  it.each([
    [0, "00:00"],
    [9, "00:09"],
    [65, "01:05"],
    [599, "09:59"],
    [605, "10:05"],
    [6000, "100:00"],
    [7425, "123:45"],
  ])("%i → %s", (s, text) => expect(formatMinSec(s)).toBe(text));
});

describe("resultsText", () => {
  it("gives the four lines of the example, without a final line feed", () => {
    expect(
      resultsText({
        score: 82,
        label: "Great",
        sessionSeconds: 605,
        bestStreak: 130,
        goodPercent: 81,
        tooLoudCount: 3,
        threshold: 70,
      }),
    ).toBe(
      "Tonvela Session — Score: 82 (Great)\nDuration: 10:05 | Best Streak: 02:10\n" +
        "Good Zone: 81% | Too Loud: 3 times\nThreshold: 70",
    );
  });
});

describe("scoreTrend", () => {
  it.each([
    ["one record", [70], "stable", 70],
    ["two records: mean of both", [60, 71], "stable", 66], // 65.5
    ["three records are always stable", [10, 50, 90], "stable", 50],
    ["40, 80, 80, 80", [40, 80, 80, 80], "improving", 80],
    ["90, 90, 90, 80, 80, 85", [90, 90, 90, 80, 80, 85], "declining", 82],
    ["within the 3-point margin", [50, 50, 50, 53, 53, 53], "stable", 53],
    ["only the six newest count", [0, 0, 50, 50, 50, 50, 50, 50], "stable", 50],
    // Means of thirds exactly the margin apart, which floating point tips to either side.
    ["exactly 3 above", [61, 62, 62, 64, 65, 65], "stable", 65],
    ["exactly 3 below", [65, 66, 66, 62, 63, 63], "stable", 63],
  ])("%s", (_name, scores, trend, average) => {
    expect(scoreTrend(scores)).toEqual({ trend, average });
  });
});

describe("sparkline", () => {
  it("places 100 at y 2 and 0 at y 38, the newest at x 200, coloured by the newest", () => {
    const s = sparkline([100, 0, 50])!;
    expect(s.points).toEqual([
      { x: 0, y: 2 },
      { x: 100, y: 38 },
      { x: 200, y: 20 },
    ]);
    expect(s.line).toBe("0,2 100,38 200,20");
    expect(s.area).toBe("0,2 100,38 200,20 200,40 0,40");
    expect(s.color).toBe("#ffc107");
  });

  it("draws nothing for fewer than two scores", () => {
    expect(sparkline([80])).toBeNull();
  });
});

/** A store that, like a browser's, refuses a write that would take it past `quota` characters. */
function quotaStorage(quota: number): Storage {
  const items = new Map<string, string>();
  const size = () => [...items].reduce((n, [k, v]) => n + k.length + v.length, 0);
  return {
    get length() {
      return items.size;
    },
    clear: () => items.clear(),
    getItem: (k) => items.get(k) ?? null,
    key: (i) => [...items.keys()][i] ?? null,
    removeItem: (k) => void items.delete(k),
    setItem(k, v) {
      const old = items.get(k);
      if (size() - (old === undefined ? 0 : k.length + old.length) + k.length + v.length > quota)
        throw new DOMException("full", "QuotaExceededError");
      items.set(k, String(v));
    },
  };
}

describe("session history storage", () => {
  beforeEach(() => localStorage.clear());

  it("stores compact records in key order and keeps the newest 30", () => {
    for (let i = 0; i < 31; i++) appendSessionRecord(rec(i));
    const list = readSessionHistory();
    expect(list).toHaveLength(30);
    expect(list[0]!.score).toBe(1);
    expect(list[29]!.score).toBe(30);
    expect(
      localStorage
        .getItem(HISTORY_KEY)!
        .startsWith(
          '[{"date":"2026-01-05T14:03:07.123Z","score":1,"durationSeconds":60,"bestStreak":10,"threshold":70}',
        ),
    ).toBe(true);
  });

  it.each([
    ["absent", null],
    ["empty", ""],
  ])("an %s text reads as empty and is not backed up", (_name, text) => {
    if (text !== null) localStorage.setItem(HISTORY_KEY, text);
    expect(readSessionHistory()).toEqual([]);
    appendSessionRecord(rec(50));
    expect(readSessionHistory()).toEqual([rec(50)]);
    expect(localStorage.getItem(HISTORY_BACKUP_KEY)).toBeNull();
  });

  it.each([
    ["not JSON", '[{"date":"2026-01-05T14:03:07.123Z","score":'],
    ["not a list", '{"score":80}'],
  ])(
    "a damaged text (%s) is kept under the backup key before a new list is written",
    (_n, text) => {
      localStorage.setItem(HISTORY_KEY, text);
      expect(readSessionHistory()).toEqual([]);
      appendSessionRecord(rec(50));
      expect(localStorage.getItem(HISTORY_BACKUP_KEY)).toBe(text);
      expect(readSessionHistory()).toEqual([rec(50)]);
    },
  );

  it("skips malformed records, keeps the good ones and backs up the original text", () => {
    const bad = [
      null,
      "x",
      { ...rec(80), score: "80" },
      { ...rec(80), score: 101 },
      { ...rec(80), score: 79.5 },
      { ...rec(80), date: "yesterday" },
      { ...rec(80), durationSeconds: -1 },
      { ...rec(80), bestStreak: null },
      { date: rec(80).date, score: 80 },
    ];
    const text = JSON.stringify([rec(60), ...bad, rec(61, { threshold: 55 })]);
    localStorage.setItem(HISTORY_KEY, text);
    expect(readSessionHistory()).toEqual([rec(60), rec(61, { threshold: 55 })]);
    appendSessionRecord(rec(62));
    expect(readSessionHistory().map((r) => r.score)).toEqual([60, 61, 62]);
    expect(localStorage.getItem(HISTORY_BACKUP_KEY)).toBe(text);
  });

  it("a full store that refuses the damaged text's copy still takes the history that replaces it", () => {
    const damaged = "x".repeat(2000);
    const storage = quotaStorage(damaged.length + 400);
    storage.setItem(HISTORY_KEY, damaged);
    expect(appendSessionRecord(rec(50), storage)).toBe(true);
    expect(readSessionHistory(storage)).toEqual([rec(50)]);
    expect(appendSessionRecord(rec(51), storage)).toBe(true);
    expect(readSessionHistory(storage).map((r) => r.score)).toEqual([50, 51]);
  });

  it("reports a history the store refuses", () => {
    const storage = quotaStorage(50);
    expect(appendSessionRecord(rec(50), storage)).toBe(false);
    expect(readSessionHistory(storage)).toEqual([]);
  });

  it("stores only the five fields", () => {
    localStorage.setItem(HISTORY_KEY, JSON.stringify([{ ...rec(60), extra: "<img>" }]));
    expect(readSessionHistory()).toEqual([rec(60)]);
  });
});

describe("sessionsCsv", () => {
  it("writes the header and one exact line per record, oldest first", () => {
    expect(
      sessionsCsv([
        rec(82, { durationSeconds: 65, bestStreak: 9 }),
        rec(47, { date: "2026-01-06T09:00:00.000Z", durationSeconds: 6000, threshold: 55 }),
      ]),
    ).toBe(
      "Date,Score,Duration,Best Streak,Threshold\n" +
        "2026-01-05T14:03:07.123Z,82,01:05,00:09,70\n" +
        "2026-01-06T09:00:00.000Z,47,100:00,00:10,55",
    );
  });

  it("is only the header for no records", () => {
    expect(sessionsCsv([])).toBe("Date,Score,Duration,Best Streak,Threshold");
  });
});

describe("sponsorClicksCsv", () => {
  it("orders by count, highest first, equal counts in stored order", () => {
    expect(sponsorClicksCsv({ a: 2, b: 5, c: 2 })).toBe("Sponsor ID,Clicks\nb,5\na,2\nc,2");
  });

  it.each([
    ["plain", "gear-1", "gear-1"],
    ["comma", "a,b", '"a,b"'],
    ["quote", 'say "hi"', '"say ""hi"""'],
    ["line feed", "a\nb", '"a\nb"'],
    ["formula", "=HYPERLINK(1)", "'=HYPERLINK(1)"],
    ["plus", "+1", "'+1"],
    ["minus", "-1+2", "'-1+2"],
    ["at", "@SUM(A1)", "'@SUM(A1)"],
    ["tab", "\tx", "'\tx"],
    ["carriage return", "\rx", '"\'\rx"'],
    ["formula with a comma", "=A1,B1", '"\'=A1,B1"'],
  ])("a field with a %s", (_name, id, field) => {
    expect(csvField(id)).toBe(field);
    expect(sponsorClicksCsv({ [id]: 1 })).toBe(`Sponsor ID,Clicks\n${field},1`);
  });
});
