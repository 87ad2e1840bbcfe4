// The stored list of finished sessions in local storage, and the figures drawn from it.

import { roundHalfUp } from "../engine/loudness";
import { scoreColor } from "./score";

export interface SessionRecord {
  date: string;
  score: number;
  durationSeconds: number;
  bestStreak: number;
  threshold: number;
}

export const HISTORY_KEY = "tonvela_session_history";
/** Where a stored text that could not be read is kept before a new list replaces it. */
export const HISTORY_BACKUP_KEY = "tonvela_session_history_backup";
export const HISTORY_CAP = 30;

const ISO_UTC = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;

const isCount = (v: unknown): v is number => Number.isSafeInteger(v) && (v as number) >= 0;

export function isSessionRecord(v: unknown): v is SessionRecord {
  if (typeof v !== "object" || v === null || Array.isArray(v)) return false;
  const r = v as Record<string, unknown>;
  return (
    typeof r.date === "string" &&
    ISO_UTC.test(r.date) &&
    !Number.isNaN(Date.parse(r.date)) &&
    isCount(r.score) &&
    r.score <= 100 &&
    isCount(r.durationSeconds) &&
    isCount(r.bestStreak) &&
    isCount(r.threshold) &&
    r.threshold <= 100
  );
}

interface StoredHistory {
  records: SessionRecord[];
  /** The text as stored when some of it could not be used; null when it was whole or absent. */
  damaged: string | null;
}

function readStored(storage: Storage): StoredHistory {
  let text: string | null;
  try {
    text = storage.getItem(HISTORY_KEY);
  } catch {
    return { records: [], damaged: null };
  }
  if (text === null || text === "") return { records: [], damaged: null };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { records: [], damaged: text };
  }
  if (!Array.isArray(parsed)) return { records: [], damaged: text };
  const records = parsed.filter(isSessionRecord).map(pick);
  return { records, damaged: records.length === parsed.length ? null : text };
}

// Only the five fields, in their stored order, whatever else a record carried.
const pick = (r: SessionRecord): SessionRecord => ({
  date: r.date,
  score: r.score,
  durationSeconds: r.durationSeconds,
  bestStreak: r.bestStreak,
  threshold: r.threshold,
});

/** The well-formed stored records, oldest first; anything unreadable is left out. */
export function readSessionHistory(storage: Storage = localStorage): SessionRecord[] {
  return readStored(storage).records;
}

/** Adds the record to the stored history; false when storage refused it. */
export function appendSessionRecord(
  record: SessionRecord,
  storage: Storage = localStorage,
): boolean {
  const { records, damaged } = readStored(storage);
  records.push(pick(record));
  const kept = records.slice(-HISTORY_CAP);
  if (damaged !== null) {
    try {
      // Records that could not be read are not ours to destroy: the user may still recover them.
      storage.setItem(HISTORY_BACKUP_KEY, damaged);
    } catch {
      // A full store refuses the copy, while the history itself, which replaces the damaged
      // text, may still fit: were it skipped too, every later session would be lost the same way.
    }
  }
  try {
    storage.setItem(HISTORY_KEY, JSON.stringify(kept));
    return true;
  } catch {
    return false;
  }
}

export type Trend = "improving" | "declining" | "stable";

export const TREND_MARGIN = 3;

const sum = (xs: readonly number[]) => xs.reduce((a, b) => a + b, 0);

/** Trend of the last three scores against the three before, and their rounded mean. */
export function scoreTrend(scores: readonly number[]): { trend: Trend; average: number } {
  if (scores.length === 0) return { trend: "stable", average: 0 };
  const recent = scores.slice(-3);
  const earlier = scores.slice(-6, -3);
  const average = roundHalfUp(sum(recent) / recent.length);
  if (earlier.length === 0) return { trend: "stable", average };
  // The means compared as whole numbers: means of three scores are thirds, and in floating
  // point a difference of exactly the margin would fall to either side.
  const p = sum(recent) * earlier.length;
  const m = sum(earlier) * recent.length;
  const margin = TREND_MARGIN * recent.length * earlier.length;
  const trend = p > m + margin ? "improving" : p < m - margin ? "declining" : "stable";
  return { trend, average };
}

export const SPARK_WIDTH = 200;
export const SPARK_HEIGHT = 40;

export interface Sparkline {
  points: { x: number; y: number }[];
  /** Line through the points. */
  line: string;
  /** The area under the line down to the bottom edge. */
  area: string;
  color: string;
}

export function sparkline(scores: readonly number[]): Sparkline | null {
  const n = scores.length;
  if (n < 2) return null;
  const top = Math.max(100, ...scores);
  const bottom = Math.min(0, ...scores);
  const range = top - bottom || 1;
  const points = scores.map((s, i) => ({
    x: (i / (n - 1)) * SPARK_WIDTH,
    y: SPARK_HEIGHT - ((s - bottom) / range) * 36 - 2,
  }));
  const line = points.map((p) => `${p.x},${p.y}`).join(" ");
  return {
    points,
    line,
    area: `${line} ${SPARK_WIDTH},${SPARK_HEIGHT} 0,${SPARK_HEIGHT}`,
    color: scoreColor(scores[n - 1]!),
  };
}
