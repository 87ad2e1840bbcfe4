// What a screen reader hears without looking at the meter: a few moments of the session said
// politely through one live region, never more often than a listener can take in. The rules
// run on every store update, so they only compare fields and build a text when one changed.

import i18next from "i18next";
import { milestoneIndex } from "../engine/tones";
import type { MonitorStoreState } from "../engine/types";
import { formatStreak } from "./format";

/** Announcements come at least this far apart; one that comes sooner waits for its turn. */
export const ANNOUNCE_GAP_MS = 3000;

export interface Announcement {
  text: string;
  /** Too loud or a rising alert: still said while the window is hidden, if alerts are on. */
  alert: boolean;
}

export interface AnnouncerEnv {
  now(): number;
  isHidden(): boolean;
  /** Whether the user asked for alerts (the sound-alert setting). */
  alertsWanted(): boolean;
  setTimer(fn: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  write(text: string): void;
}

const t = (key: string, values?: Record<string, unknown>): string => i18next.t(key, values);

export function zoneWord(name: string): string {
  return t(`zones.${name}`).toLocaleLowerCase(i18next.resolvedLanguage);
}

/** The moment of the session that this update makes worth saying, if any. */
export function monitorAnnouncement(
  s: MonitorStoreState,
  prev: MonitorStoreState,
): Announcement | null {
  if (!s.isActive) return null;
  if (s.zone !== prev.zone && s.zone.name !== prev.zone.name) {
    if (s.zone.name === "TOO_LOUD") return { text: t("a11y.tooLoud"), alert: true };
    if (prev.zone.name === "TOO_LOUD")
      return { text: t("a11y.backFromTooLoud", { zone: zoneWord(s.zone.name) }), alert: false };
  }
  if (s.effectiveTier > prev.effectiveTier)
    return { text: t("a11y.alertTier", { tier: s.effectiveTier }), alert: true };
  if (s.streakSeconds !== prev.streakSeconds && milestoneIndex(s.streakSeconds) >= 0)
    return { text: t("a11y.streak", { time: formatStreak(s.streakSeconds) }), alert: false };
  if (s.showMicroRest && !prev.showMicroRest)
    return { text: `${t("microRest.title")}. ${t("microRest.text")}`, alert: false };
  return null;
}

/**
 * Says one announcement at a time, at least ANNOUNCE_GAP_MS apart. One that comes too soon
 * replaces any other still waiting, so what is said late is at least the latest news.
 */
export class Announcer {
  private lastAt = -Infinity;
  private waiting: Announcement | null = null;
  private timer: unknown = null;
  private lastText = "";

  constructor(private readonly env: AnnouncerEnv) {}

  say(a: Announcement): void {
    if (!this.allowed(a)) return;
    const wait = this.lastAt + ANNOUNCE_GAP_MS - this.env.now();
    // While one waits, a newer one takes its place even when its turn is already due: a timer
    // that runs late on a busy page would otherwise say the older one just after it.
    if (wait <= 0 && this.timer === null) {
      this.deliver(a);
      return;
    }
    this.waiting = a;
    this.timer ??= this.env.setTimer(() => {
      this.timer = null;
      const next = this.waiting;
      this.waiting = null;
      if (next && this.allowed(next)) this.deliver(next);
    }, wait);
  }

  dispose(): void {
    if (this.timer !== null) this.env.clearTimer(this.timer);
    this.timer = null;
    this.waiting = null;
  }

  private allowed(a: Announcement): boolean {
    return !this.env.isHidden() || (a.alert && this.env.alertsWanted());
  }

  private deliver(a: Announcement): void {
    this.lastAt = this.env.now();
    // The same words twice are a change a screen reader still notices.
    const text = a.text === this.lastText ? `${a.text}\u00a0` : a.text;
    this.lastText = text;
    this.env.write(text);
  }
}

let shared: Announcer | null = null;

export interface InstalledAnnouncer {
  (a: Announcement): void;
  end(): void;
}

/** The page's announcer, writing into `region`. */
export function installAnnouncer(
  region: HTMLElement,
  env: Omit<AnnouncerEnv, "write">,
): InstalledAnnouncer {
  const a = new Announcer({
    ...env,
    write: (text) => {
      region.textContent = text;
    },
  });
  shared = a;
  const say = ((x: Announcement) => a.say(x)) as InstalledAnnouncer;
  say.end = () => {
    a.dispose();
    if (shared === a) shared = null;
  };
  return say;
}

/** Says `text` through the page's live region (nothing before it is installed). */
export function announce(text: string, alert = false): void {
  shared?.say({ text, alert });
}
