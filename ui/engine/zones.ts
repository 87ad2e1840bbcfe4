// Five loudness zones scaled from the user's limit, and the one shared classifier that keeps a
// level hovering at a bound from flickering between two zones.

import { roundHalfUp } from "./loudness";
import type { Zone, ZoneName, ZoneTable } from "./types";

export const ZONE_MARGIN = 3;

const ZONE_STYLE: Readonly<Record<ZoneName, { color: string; bg: string }>> = {
  SILENT: { color: "#2ecc71", bg: "#0a1f12" },
  QUIET: { color: "#00bcd4", bg: "#071a1f" },
  GOOD: { color: "#76ff03", bg: "#0f1f04" },
  LOUD: { color: "#ffc107", bg: "#1f1400" },
  TOO_LOUD: { color: "#ff1744", bg: "#1f0007" },
};

/** A zone's colour as a value that can be mixed or faded; the theme's token holds the same. */
export function zoneColor(name: ZoneName): string {
  return ZONE_STYLE[name].color;
}

function row(name: ZoneName, max: number): Zone {
  return Object.freeze({ name, max, ...ZONE_STYLE[name] });
}

export function buildZoneTable(threshold: number): ZoneTable {
  const t = Math.max(20, Number.isFinite(threshold) ? threshold : 20);
  return Object.freeze([
    row("SILENT", roundHalfUp(t * 0.2)),
    row("QUIET", roundHalfUp(t * 0.5)),
    row("GOOD", roundHalfUp(t * 0.85)),
    row("LOUD", t),
    row("TOO_LOUD", 100),
  ]) as ZoneTable;
}

let currentTable: ZoneTable = buildZoneTable(70);
let position = 0;

export function getCurrentZoneTable(): ZoneTable {
  return currentTable;
}

/** Replaces the bounds; the classifier keeps its position until the next level moves it. */
export function setCurrentZoneTable(table: ZoneTable): void {
  currentTable = table;
}

export function resetZoneClassifier(): void {
  position = 0;
}

export function classifyZone(level: number): Zone {
  const table = currentTable;
  const current = table[position]!;
  if (position < 4 && level > current.max + ZONE_MARGIN) {
    for (let r = position + 1; r < 5; r++) {
      if (level <= table[r]!.max + ZONE_MARGIN) {
        position = r;
        return table[r]!;
      }
    }
    position = 4;
    return table[4];
  }
  if (position > 0 && level <= table[position - 1]!.max - ZONE_MARGIN) {
    for (let r = 0; r < position; r++) {
      if (level <= table[r]!.max - ZONE_MARGIN) {
        position = r;
        return table[r]!;
      }
    }
  }
  return current;
}
