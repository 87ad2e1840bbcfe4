// The two CSV exports. The sessions file holds only dates and numbers written by this program;
// sponsor ids come from the network, so their field is quoted and defused.

import { formatMinSec } from "./durationText";
import type { SessionRecord } from "./history";

export function sessionsCsv(records: readonly SessionRecord[]): string {
  const lines = ["Date,Score,Duration,Best Streak,Threshold"];
  for (const r of records) {
    lines.push(
      [
        r.date,
        r.score,
        formatMinSec(r.durationSeconds),
        formatMinSec(r.bestStreak),
        r.threshold,
      ].join(","),
    );
  }
  return lines.join("\n");
}

// A spreadsheet reads a cell that starts with one of these as a formula.
const FORMULA_START = /^[=+\-@\t\r]/;

/** One CSV field: formula starts defused with a leading apostrophe, then quoted as RFC 4180 asks. */
export function csvField(value: string): string {
  const text = FORMULA_START.test(value) ? `'${value}` : value;
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

export function sponsorClicksCsv(clicks: Readonly<Record<string, number>>): string {
  // Array sort is stable, so equal counts keep their stored order.
  const rows = Object.entries(clicks).sort((a, b) => b[1] - a[1]);
  return ["Sponsor ID,Clicks", ...rows.map(([id, n]) => `${csvField(id)},${n}`)].join("\n");
}

export function utcDay(now: Date): string {
  return now.toISOString().slice(0, 10);
}
