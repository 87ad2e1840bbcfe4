// Scoring a finished session and the words, colours and advice derived from it. Pure: the
// summary view feeds these from the store and the stored history.

import { roundHalfUp } from "../engine/loudness";
import type { ZoneName } from "../engine/types";
import { zoneColor } from "../engine/zones";
import { formatMinSec } from "./durationText";

export type ZoneSeconds = Partial<Readonly<Record<ZoneName, number>>>;

const secs = (z: ZoneSeconds, name: ZoneName): number => z[name] ?? 0;

/** Share of the session in a set of zones, in percent, unrounded; 0 for an empty session. */
export function zoneShare(z: ZoneSeconds, seconds: number, ...names: ZoneName[]): number {
  if (seconds <= 0) return 0;
  let sum = 0;
  for (const n of names) sum += secs(z, n);
  // One division of whole numbers: dividing first would turn an exact half such as 23 of 40
  // seconds (57.5 %) into 57.4999…, which then rounds the wrong way.
  return (sum * 100) / seconds;
}

export function sessionScore(z: ZoneSeconds, seconds: number): number {
  if (seconds <= 0) return 0;
  // One division, as in zoneShare: 79 good and 19 too loud of 150 s is exactly 59.5, which the
  // difference of two quotients gives as 59.4999….
  const raw = (125 * (secs(z, "GOOD") + secs(z, "QUIET")) - 50 * secs(z, "TOO_LOUD")) / seconds;
  return Math.min(100, Math.max(0, roundHalfUp(raw)));
}

/** The good share rounded: what the target line and the copied text show. */
export function goodPercent(z: ZoneSeconds, seconds: number): number {
  return roundHalfUp(zoneShare(z, seconds, "GOOD", "QUIET"));
}

export const TARGET_PERCENT = 80;

export type ScoreLabelKey =
  | "summary.excellent"
  | "summary.great"
  | "summary.good"
  | "summary.needsWork"
  | "summary.keepPracticing";

export function scoreLabel(score: number): ScoreLabelKey {
  if (score >= 90) return "summary.excellent";
  if (score >= 75) return "summary.great";
  if (score >= 60) return "summary.good";
  if (score >= 40) return "summary.needsWork";
  return "summary.keepPracticing";
}

export function scoreColor(score: number): string {
  if (score >= 75) return zoneColor("GOOD");
  if (score >= 50) return zoneColor("LOUD");
  return zoneColor("TOO_LOUD");
}

export function deltaText(d: number): string {
  if (d > 0) return `+${d}`;
  if (d < 0) return String(d);
  return "=";
}

export function deltaColor(d: number): string {
  if (d > 0) return zoneColor("GOOD");
  if (d < 0) return zoneColor("TOO_LOUD");
  return "var(--text-muted)";
}

export type TipKey =
  | "summary.tipTooLoudHigh"
  | "summary.tipFrequentSpikes"
  | "summary.tipMostlySilent"
  | "summary.tipShortStreaks"
  | "summary.tipGreatSession"
  | "summary.tipDefault";

export function sessionTip(
  z: ZoneSeconds,
  seconds: number,
  tooLoudCount: number,
  bestStreak: number,
): TipKey | null {
  if (seconds <= 0) return null;
  const tooLoud = zoneShare(z, seconds, "TOO_LOUD");
  const silent = zoneShare(z, seconds, "SILENT");
  const good = zoneShare(z, seconds, "GOOD", "QUIET");
  if (tooLoud > 30) return "summary.tipTooLoudHigh";
  if (tooLoudCount > 10 && tooLoud < 15) return "summary.tipFrequentSpikes";
  if (silent > 60) return "summary.tipMostlySilent";
  if (bestStreak < 30 && good > 40) return "summary.tipShortStreaks";
  if (good >= 80) return "summary.tipGreatSession";
  return "summary.tipDefault";
}

export const GOAL_MIN_THRESHOLD = 30;

/**
 * A lower limit to try after three sessions of 70 or more, or null. It reads the scores alone,
 * so scoring needs nothing else of the stored history's records.
 */
export function suggestGoal(
  history: readonly { readonly score: number }[],
  threshold: number,
): number | null {
  if (history.length < 3) return null;
  if (history.slice(-3).some((r) => r.score < 70)) return null;
  const goal = threshold - 3;
  return goal < GOAL_MIN_THRESHOLD ? null : goal;
}

export interface ResultsFigures {
  score: number;
  /** The band word in the interface language; the rest stays English. */
  label: string;
  sessionSeconds: number;
  bestStreak: number;
  goodPercent: number;
  tooLoudCount: number;
  threshold: number;
}

/** The four lines that "Copy Results" puts on the clipboard. */
export function resultsText(f: ResultsFigures): string {
  return [
    `Tonvela Session — Score: ${f.score} (${f.label})`,
    `Duration: ${formatMinSec(f.sessionSeconds)} | Best Streak: ${formatMinSec(f.bestStreak)}`,
    `Good Zone: ${f.goodPercent}% | Too Loud: ${f.tooLoudCount} times`,
    `Threshold: ${f.threshold}`,
  ].join("\n");
}
