// The live state of the page: latest level and zone, the too-loud episode, the session
// counters and the mirror of the user's settings. Only these actions change it, each as one
// update, so every subscriber sees a consistent record.

import { createStore, type StoreApi } from "zustand/vanilla";
import { RollingAverage } from "./loudness";
import { milestoneIndex, playAlertOff, playAlertOn, playMilestoneChime } from "./tones";
import type { MonitorState, MonitorStoreState, ZoneTimes } from "./types";
import {
  buildZoneTable,
  classifyZone,
  getCurrentZoneTable,
  resetZoneClassifier,
  setCurrentZoneTable,
} from "./zones";

export const HISTORY_LENGTH = 120;
export const ROLLING_WINDOW = 30;
export const TIER2_AFTER_S = 2;
export const TIER3_AFTER_S = 5;
export const COOLDOWN_MS = 10000;
export const MICRO_REST_INTERVAL_S = 1200;

export type MonitorStore = StoreApi<MonitorStoreState>;

export interface MonitorStoreDeps {
  /** Wall clock in milliseconds for the alert timing. */
  now(): number;
  playAlertOn(): void;
  playAlertOff(): void;
  playMilestoneChime(index: number): void;
}

const ZERO_ZONE_TIME: ZoneTimes = Object.freeze({
  SILENT: 0,
  QUIET: 0,
  GOOD: 0,
  LOUD: 0,
  TOO_LOUD: 0,
});

function zeroHistory(): readonly number[] {
  return new Array<number>(HISTORY_LENGTH).fill(0);
}

export function initialMonitorState(): MonitorState {
  return {
    level: 0,
    zone: getCurrentZoneTable()[0],
    history: zeroHistory(),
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
    zoneTime: ZERO_ZONE_TIME,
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
}

/**
 * Builds a store with its own too-loud judge. The app uses the single `monitorStore` below;
 * tests build fresh ones with a fake clock and recorded tones. The zone classifier is shared
 * program-wide either way.
 */
export function createMonitorStore(overrides: Partial<MonitorStoreDeps> = {}): MonitorStore {
  const deps: MonitorStoreDeps = {
    now: () => Date.now(),
    playAlertOn,
    playAlertOff,
    playMilestoneChime,
    ...overrides,
  };
  const judge = new RollingAverage(ROLLING_WINDOW);
  /** Wall-clock time at which the capture was lost, while it is. */
  let lostAt = 0;

  return createStore<MonitorStoreState>()((set, get) => ({
    ...initialMonitorState(),

    setLevel(level) {
      const s = get();
      const zone = classifyZone(level);
      const now = deps.now();
      const tooLoud = judge.push(level) > s.threshold;
      const begins = tooLoud && s.tooLoudSince === 0;
      const ends = !tooLoud && s.tooLoudSince > 0;
      let since = 0;
      let tier = 0;
      if (tooLoud) {
        since = begins ? now : s.tooLoudSince;
        const elapsed = (now - since) / 1000;
        tier = elapsed >= TIER3_AFTER_S ? 3 : elapsed >= TIER2_AFTER_S ? 2 : 1;
      }
      const cooldownUntil = ends ? now + COOLDOWN_MS : s.cooldownUntil;
      const isCoolingDown = cooldownUntil > now;
      if (s.soundAlerts) {
        if (begins) deps.playAlertOn();
        else if (ends) deps.playAlertOff();
      }
      // Exact-size copy: slice + push would grow the backing store past 120 every frame.
      const old = s.history;
      const history = new Array<number>(HISTORY_LENGTH);
      for (let i = 0; i < HISTORY_LENGTH - 1; i++) history[i] = old[i + 1]!;
      history[HISTORY_LENGTH - 1] = level;
      // The one per-frame action builds its record in a single object spread and replaces the
      // old one; the default merge copies the record twice as slowly, allocating three times the bytes.
      set(
        {
          ...s,
          level,
          zone,
          history,
          peakLevel: Math.max(s.peakLevel, level),
          tooLoudCount: begins ? s.tooLoudCount + 1 : s.tooLoudCount,
          alertTier: tier,
          effectiveTier: isCoolingDown ? 0 : tier,
          isCoolingDown,
          tooLoudSince: since,
          cooldownUntil,
        },
        true,
      );
    },

    incrementSessionTime() {
      const s = get();
      const name = s.zone.name;
      const inRange = name === "GOOD" || name === "QUIET";
      const streak = inRange ? s.streakSeconds + 1 : 0;
      const seconds = s.sessionSeconds + 1;
      if (inRange) {
        const idx = milestoneIndex(streak);
        if (idx >= 0) deps.playMilestoneChime(idx);
      }
      const due = seconds - s.lastMicroRestAt >= MICRO_REST_INTERVAL_S;
      set({
        sessionSeconds: seconds,
        zoneTime: { ...s.zoneTime, [name]: s.zoneTime[name] + 1 },
        streakSeconds: streak,
        bestStreak: Math.max(s.bestStreak, streak),
        ...(due ? { showMicroRest: true, lastMicroRestAt: seconds } : {}),
      });
    },

    setActive(active) {
      set({ isActive: active, isPaused: false });
    },
    setPaused(paused) {
      set({ isPaused: paused });
    },
    setThreshold(threshold) {
      setCurrentZoneTable(buildZoneTable(threshold));
      set({ threshold });
    },
    setMiniMode(mini) {
      set({ isMiniMode: mini });
    },
    toggleMiniMode() {
      set({ isMiniMode: !get().isMiniMode });
    },
    setCalibrated(calibrated) {
      set({ isCalibrated: calibrated });
    },
    setSelectedMic(id) {
      set({ selectedMic: id });
    },
    setSoundAlerts(on) {
      set({ soundAlerts: on });
    },
    setMiniPosition(position) {
      set({ miniPosition: position });
    },
    dismissMicroRest() {
      set({ showMicroRest: false });
    },

    setMicLost(lost) {
      const s = get();
      if (lost === s.micLost) return;
      if (lost) {
        lostAt = deps.now();
        set({ micLost: true });
        return;
      }
      // The alert timing stands still with the clocks: an episode goes on at the age it had,
      // and a cooldown keeps the time it had left.
      const away = Math.max(0, deps.now() - lostAt);
      set({
        micLost: false,
        tooLoudSince: s.tooLoudSince > 0 ? s.tooLoudSince + away : 0,
        cooldownUntil: s.cooldownUntil > lostAt ? s.cooldownUntil + away : s.cooldownUntil,
      });
    },
    setMicInUse(label) {
      set({ micInUse: label });
    },

    resetSession() {
      resetZoneClassifier();
      judge.reset();
      set({
        peakLevel: 0,
        tooLoudCount: 0,
        sessionSeconds: 0,
        streakSeconds: 0,
        bestStreak: 0,
        lastMicroRestAt: 0,
        alertTier: 0,
        effectiveTier: 0,
        tooLoudSince: 0,
        cooldownUntil: 0,
        zoneTime: ZERO_ZONE_TIME,
        history: zeroHistory(),
        isCoolingDown: false,
        showMicroRest: false,
      });
    },
  }));
}

/** The level the meters show: none while the microphone is lost. */
export function shownLevel(s: MonitorState): number {
  return s.micLost ? 0 : s.level;
}

/** The one live store of the page. */
export const monitorStore: MonitorStore = createMonitorStore();
