// The one record a stop produces. A stop clears the flag; the summary's first showing after it
// stores the totals of that moment. Showing the summary again (back from the mini bar) stores
// nothing more, and several stops before it shows still give one record.

import type { MonitorState } from "../engine/types";
import {
  appendSessionRecord,
  HISTORY_CAP,
  readSessionHistory,
  type SessionRecord,
} from "./history";
import { sessionScore } from "./score";

let recorded = true;
/** The last stop's session when storage refused it, so the summary still compares from it. */
let unsaved: SessionRecord | null = null;

export function sessionStopped(): void {
  recorded = false;
  unsaved = null;
}

type Totals = Pick<MonitorState, "sessionSeconds" | "zoneTime" | "bestStreak" | "threshold">;

/**
 * Stores the session once per stop, and gives the history the summary compares with: the stored
 * records with this session as the last, also when storage refused to keep it.
 */
export function summaryHistory(s: Totals, now: Date, storage?: Storage): SessionRecord[] {
  if (!recorded && s.sessionSeconds > 0) {
    recorded = true;
    const record: SessionRecord = {
      date: now.toISOString(),
      score: sessionScore(s.zoneTime, s.sessionSeconds),
      durationSeconds: s.sessionSeconds,
      bestStreak: s.bestStreak,
      threshold: s.threshold,
    };
    if (!appendSessionRecord(record, storage)) unsaved = record;
  }
  const stored = readSessionHistory(storage);
  return unsaved ? [...stored, unsaved].slice(-HISTORY_CAP) : stored;
}
