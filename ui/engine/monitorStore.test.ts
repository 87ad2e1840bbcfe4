import { describe, expect, it } from "vitest";
import { createMonitorStore, initialMonitorState, type MonitorStore } from "./monitorStore";
import type { MonitorState } from "./types";
import { getCurrentZoneTable } from "./zones";

function setup() {
  let clock = 1_700_000_000_000;
  const sounds: string[] = [];
  const violations: string[] = [];
  const store: MonitorStore = createMonitorStore({
    now: () => clock,
    playAlertOn: () => sounds.push("on"),
    playAlertOff: () => sounds.push("off"),
    playMilestoneChime: (i) => sounds.push(`chime${i}`),
  });
  let updates = 0;
  // The record's invariants must hold after every single update.
  store.subscribe((s) => {
    updates++;
    const sum = Object.values(s.zoneTime).reduce((a, b) => a + b, 0);
    if (sum !== s.sessionSeconds) violations.push(`zoneTime ${sum} ≠ ${s.sessionSeconds}`);
    if (s.bestStreak < s.streakSeconds) violations.push("bestStreak < streakSeconds");
    if ((s.tooLoudSince === 0) !== (s.alertTier === 0))
      violations.push(`tooLoudSince ${s.tooLoudSince} with tier ${s.alertTier}`);
    if (s.history.length !== 120) violations.push(`history length ${s.history.length}`);
  });
  const a = () => store.getState();
  return {
    store,
    a,
    sounds,
    violations,
    updates: () => updates,
    at: (ms: number) => {
      clock = ms;
    },
    now: () => clock,
    advance: (ms: number) => {
      clock += ms;
    },
  };
}

describe("initial record", () => {
  it("holds the start values", () => {
    const s = createMonitorStore().getState();
    const expected: MonitorState = {
      level: 0,
      zone: getCurrentZoneTable()[0],
      history: new Array(120).fill(0),
      isActive: false,
      alertTier: 0,
      effectiveTier: 0,
      tooLoudSince: 0,
      cooldownUntil: 0,
      isCoolingDown: false,
      streakSeconds: 0,
      bestStreak: 0,
      peakLevel: 0,
      tooLoudCount: 0,
      sessionSeconds: 0,
      zoneTime: { SILENT: 0, QUIET: 0, GOOD: 0, LOUD: 0, TOO_LOUD: 0 },
      showMicroRest: false,
      lastMicroRestAt: 0,
      threshold: 70,
      isMiniMode: false,
      isCalibrated: false,
      selectedMic: "default",
      soundAlerts: false,
      miniPosition: "top-right",
      isPaused: false,
      micLost: false,
      micInUse: "",
    };
    expect(s).toMatchObject(expected);
    expect(initialMonitorState()).toEqual(expected);
    expect(s.zone.name).toBe("SILENT");
  });
});

describe("setLevel", () => {
  it("updates once per call with a fresh history, oldest first", () => {
    const t = setup();
    const before = t.a().history;
    t.a().setLevel(42);
    const after = t.a().history;
    expect(after).not.toBe(before);
    expect(after).toHaveLength(120);
    expect(after[119]).toBe(42);
    expect(before[119]).toBe(0);
    t.a().setLevel(7);
    expect(t.a().history.slice(-2)).toEqual([42, 7]);
    expect(t.a().peakLevel).toBe(42);
    expect(t.updates()).toBe(2);
    expect(t.violations).toEqual([]);
  });

  it("judges the rolling mean, not single levels", () => {
    const t = setup();
    for (let i = 0; i < 60; i++) {
      t.a().setLevel(i % 2 ? 100 : 0);
      t.advance(16);
    }
    expect(t.a().tooLoudCount).toBe(0);
    expect(t.a().alertTier).toBe(0);
    expect(t.a().peakLevel).toBe(100);
  });

  it.each<[string, number[], boolean]>([
    ["a first 71 right after a reset", [71], true],
    ["a mean equal to the limit", [70, 70], false],
    ["a mean of 70.5 (rounds to 71)", [70, 71], true],
    ["a mean of 70.4 (rounds to 70)", [70, 70, 70, 71, 71], false],
  ])("%s → too loud: %s", (_, levels, tooLoud) => {
    const t = setup();
    t.a().resetSession();
    for (const l of levels) t.a().setLevel(l);
    expect(t.a().alertTier > 0).toBe(tooLoud);
    expect(t.a().tooLoudCount).toBe(tooLoud ? 1 : 0);
    if (tooLoud) expect(t.a().tooLoudSince).toBe(t.now());
  });

  it.each([
    [1900, 1],
    [2000, 2],
    [4900, 2],
    [5000, 3],
  ])("an episode %i ms old is at tier %i", (age, tier) => {
    const t = setup();
    t.a().setLevel(100);
    const tiers = new Set<number>();
    for (let ms = 100; ms <= age; ms += 100) {
      t.advance(100);
      t.a().setLevel(100);
      tiers.add(t.a().alertTier);
    }
    expect(t.a().alertTier).toBe(tier);
    expect(Math.max(...tiers)).toBe(tier);
    expect(t.a().tooLoudCount).toBe(1);
  });

  it("runs a new episode inside a cooldown at effective tier 0 until the cooldown ends", () => {
    const t = setup();
    t.a().setLevel(100);
    t.advance(1000);
    t.a().setLevel(100);
    t.advance(1000);
    t.a().setLevel(0); // mean 67: the episode ends here, at U
    const U = t.now();
    expect(t.a()).toMatchObject({ alertTier: 0, tooLoudSince: 0, cooldownUntil: U + 10000 });
    expect(t.a().isCoolingDown).toBe(true);

    t.at(U + 3000);
    t.a().setLevel(100); // mean 75: a new episode begins at U + 3 s
    expect(t.a().tooLoudCount).toBe(2);
    const seen: Record<number, [number, number, boolean]> = {};
    for (let dt = 3000; dt <= 12000; dt += 100) {
      t.at(U + dt);
      t.a().setLevel(100);
      seen[dt] = [t.a().alertTier, t.a().effectiveTier, t.a().isCoolingDown];
    }
    expect(seen[3000]).toEqual([1, 0, true]);
    expect(seen[4900]).toEqual([1, 0, true]);
    expect(seen[5000]).toEqual([2, 0, true]);
    expect(seen[7900]).toEqual([2, 0, true]);
    expect(seen[8000]).toEqual([3, 0, true]);
    expect(seen[9900]).toEqual([3, 0, true]);
    expect(seen[10000]).toEqual([3, 3, false]);
    expect(seen[12000]).toEqual([3, 3, false]);
    // the cooldown was set when the first episode ended and not renewed by the second
    expect(t.a().cooldownUntil).toBe(U + 10000);
    expect(t.a().tooLoudCount).toBe(2);
    expect(t.violations).toEqual([]);
  });

  it("a lost microphone stops the alert timing: an episode and a cooldown go on at the age they had", () => {
    const t = setup();
    t.a().setLevel(100); // an episode begins at E
    const E = t.now();
    t.advance(1000);
    t.a().setLevel(100);
    t.a().setMicLost(true);
    t.advance(60_000); // a minute away
    t.a().setMicLost(false);
    t.advance(500);
    t.a().setLevel(100);
    // 1.5 s of live episode: tier 1, not the tier 3 that a minute's age would give
    expect(t.a()).toMatchObject({ alertTier: 1, tooLoudSince: E + 60_000, micLost: false });

    t.a().setLevel(0);
    t.a().setLevel(0); // mean 60: the episode ends here, at U
    const U = t.now();
    expect(t.a().cooldownUntil).toBe(U + 10000);
    t.advance(2000);
    t.a().setMicLost(true);
    t.advance(30_000);
    t.a().setMicLost(false);
    t.a().setLevel(0);
    // 8 s of cooldown left, as when the microphone went
    expect(t.a()).toMatchObject({ isCoolingDown: true, cooldownUntil: U + 40_000 });
    expect(t.violations).toEqual([]);
  });

  it("renews the cooldown when an episode ends inside it", () => {
    const t = setup();
    // Feeds one level, frame after frame at the same moment, until the judge turns.
    const until = (level: number, done: () => boolean) => {
      for (let i = 0; i < 60 && !done(); i++) t.a().setLevel(level);
      expect(done()).toBe(true);
    };
    const loud = () => until(100, () => t.a().alertTier > 0);
    const calm = () => until(0, () => t.a().alertTier === 0);

    loud();
    t.advance(1000);
    calm(); // the first episode ends at U
    const U = t.now();
    expect(t.a().cooldownUntil).toBe(U + 10000);

    t.at(U + 3000);
    loud();
    t.at(U + 6000);
    calm(); // the second one ends inside the cooldown: ten seconds from here
    expect(t.a()).toMatchObject({ cooldownUntil: U + 16000, isCoolingDown: true });

    // A third episode after the first cooldown would have run out is still held back.
    t.at(U + 12000);
    loud();
    expect(t.a()).toMatchObject({ alertTier: 1, effectiveTier: 0, isCoolingDown: true });
    t.at(U + 15999);
    t.a().setLevel(100);
    expect(t.a()).toMatchObject({ alertTier: 2, effectiveTier: 0, isCoolingDown: true });
    t.at(U + 16000);
    t.a().setLevel(100);
    expect(t.a()).toMatchObject({ alertTier: 2, effectiveTier: 2, isCoolingDown: false });
    expect(t.a().tooLoudCount).toBe(3);
    expect(t.violations).toEqual([]);
  });

  it("sounds only at an episode's start and end, and only with sound alerts on", () => {
    const run = (soundAlerts: boolean) => {
      const t = setup();
      t.a().setSoundAlerts(soundAlerts);
      for (const l of [100, 100, 100, 0, 0, 100, 100, 100, 100]) {
        t.a().setLevel(l);
        t.advance(500);
      }
      const { soundAlerts: _, ...rest } = t.a();
      return { sounds: t.sounds, state: JSON.stringify(rest) };
    };
    const on = run(true);
    const off = run(false);
    expect(on.sounds).toEqual(["on", "off", "on"]);
    expect(off.sounds).toEqual([]);
    expect(off.state).toBe(on.state);
  });

  it("applies a new threshold at the next level and keeps the zone row until then", () => {
    const t = setup();
    t.a().setLevel(65); // LOUD at 70
    t.a().setLevel(65);
    const zone = t.a().zone;
    expect(zone.name).toBe("LOUD");
    t.a().setThreshold(50);
    expect(t.a().zone).toBe(zone);
    expect(t.a().threshold).toBe(50);
    expect(t.a().alertTier).toBe(0);
    t.a().setLevel(65); // mean 65 > 50: too loud now; 65 > 50 + 3 leaves LOUD
    expect(t.a().zone.name).toBe("TOO_LOUD");
    expect(t.a().zone.max).toBe(100);
    expect(t.a().alertTier).toBe(1);
  });
});

describe("incrementSessionTime", () => {
  it("counts zone seconds, streaks and milestone chimes regardless of sound alerts", () => {
    const t = setup();
    t.a().setLevel(50); // GOOD
    const chimesAt: [number, string][] = [];
    for (let i = 0; i < 600; i++) {
      const n = t.sounds.length;
      t.a().incrementSessionTime();
      if (t.sounds.length > n) chimesAt.push([t.a().sessionSeconds, t.sounds.at(-1)!]);
    }
    expect(chimesAt).toEqual([
      [30, "chime0"],
      [60, "chime1"],
      [120, "chime2"],
      [300, "chime3"],
    ]);
    expect(t.a()).toMatchObject({ streakSeconds: 600, bestStreak: 600, sessionSeconds: 600 });
    expect(t.a().zoneTime.GOOD).toBe(600);
    expect(t.violations).toEqual([]);
  });

  it("counts SILENT and LOUD seconds but breaks the streak there", () => {
    const t = setup();
    t.a().setLevel(30); // QUIET
    t.a().incrementSessionTime();
    t.a().incrementSessionTime();
    t.a().setLevel(0); // SILENT
    t.a().incrementSessionTime();
    expect(t.a()).toMatchObject({ streakSeconds: 0, bestStreak: 2, sessionSeconds: 3 });
    t.a().setLevel(70); // LOUD
    t.a().incrementSessionTime();
    expect(t.a().zoneTime).toEqual({ SILENT: 1, QUIET: 2, GOOD: 0, LOUD: 1, TOO_LOUD: 0 });
    expect(t.violations).toEqual([]);
  });

  it("makes the vocal-rest reminder due every 1200 s, dismissed or not", () => {
    const t = setup();
    const dueAt: number[] = [];
    for (let i = 0; i < 3600; i++) {
      const last = t.a().lastMicroRestAt;
      t.a().incrementSessionTime();
      if (t.a().lastMicroRestAt !== last) dueAt.push(t.a().sessionSeconds);
      // only the first reminder is dismissed, right away
      if (t.a().sessionSeconds === 1200) t.a().dismissMicroRest();
      if (t.a().sessionSeconds === 1201) expect(t.a().showMicroRest).toBe(false);
    }
    expect(dueAt).toEqual([1200, 2400, 3600]);
    expect(t.a().showMicroRest).toBe(true);
  });
});

describe("resetSession and settings", () => {
  it("zeroes the session, keeps live and settings fields, and empties the judge and classifier", () => {
    const t = setup();
    t.a().setActive(true);
    t.a().setThreshold(60);
    t.a().setSelectedMic("usb-1");
    t.a().setLevel(20); // QUIET: a tick here starts a streak
    t.a().incrementSessionTime();
    t.a().setLevel(100);
    t.a().setLevel(100); // TOO_LOUD, episode
    for (let i = 0; i < 1200; i++) t.a().incrementSessionTime(); // raises the vocal-rest flag
    expect(t.a()).toMatchObject({ bestStreak: 1, showMicroRest: true, effectiveTier: 1 });
    t.a().setPaused(true);
    t.a().resetSession();
    expect(t.a()).toMatchObject({
      bestStreak: 0,
      lastMicroRestAt: 0,
      effectiveTier: 0,
      showMicroRest: false,
      peakLevel: 0,
      tooLoudCount: 0,
      sessionSeconds: 0,
      streakSeconds: 0,
      alertTier: 0,
      tooLoudSince: 0,
      cooldownUntil: 0,
      isCoolingDown: false,
      zoneTime: { SILENT: 0, QUIET: 0, GOOD: 0, LOUD: 0, TOO_LOUD: 0 },
      level: 100,
      isActive: true,
      isPaused: true,
      threshold: 60,
      selectedMic: "usb-1",
    });
    expect(t.a().zone.name).toBe("TOO_LOUD");
    expect(t.a().history.every((v) => v === 0)).toBe(true);
    // classifier back in SILENT: 60 enters LOUD rather than staying TOO_LOUD
    t.a().setLevel(60);
    expect(t.a().zone.name).toBe("LOUD");
    expect(t.a().alertTier).toBe(0); // judge emptied: mean of one value
    expect(t.violations).toEqual([]);
  });

  it("sets flags and settings with one update each", () => {
    const t = setup();
    t.a().setPaused(true);
    t.a().setActive(true);
    expect(t.a()).toMatchObject({ isActive: true, isPaused: false });
    t.a().toggleMiniMode();
    expect(t.a().isMiniMode).toBe(true);
    t.a().toggleMiniMode();
    expect(t.a().isMiniMode).toBe(false);
    t.a().setMiniMode(true);
    t.a().setCalibrated(true);
    t.a().setMiniPosition("top-left");
    t.a().setSoundAlerts(true);
    expect(t.a()).toMatchObject({
      isMiniMode: true,
      isCalibrated: true,
      miniPosition: "top-left",
      soundAlerts: true,
    });
    expect(t.updates()).toBe(8);
  });
});
