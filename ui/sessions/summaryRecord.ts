// The one record a stop produces. A stop clears the flag; the summary's first showing after it
// stores the totals of that moment. Showing the summary again (back from the mini bar) stores
// nothing more, and several stops before it shows still give one record.

import type { MonitorState } from "../engine/types";
import { appendSessionRecord } from "./history";
import { sessionScore } from "./score";

let recorded = true;

export function sessionStopped(): void {
  recorded = false;
}

type Totals = Pick<MonitorState, "sessionSeconds" | "zoneTime" | "bestStreak" | "threshold">;

/** Stores the session once per stop; true when this call stored it. */
export function recordSessionOnce(s: Totals, now: Date, storage?: Storage): boolean {
  if (recorded || s.sessionSeconds === 0) return false;
  recorded = true;
  appendSessionRecord(
    {
      date: now.toISOString(),
      score: sessionScore(s.zoneTime, s.sessionSeconds),
      durationSeconds: s.sessionSeconds,
      bestStreak: s.bestStreak,
      threshold: s.threshold,
    },
    storage,
  );
  return true;
}
