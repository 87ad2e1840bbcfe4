// Click counts per sponsor, kept only on this machine; the export writes them as CSV.

export const CLICKS_KEY = "tonvela_sponsor_clicks";

export type ClickCounts = Record<string, number>;

/** The stored counts; entries that are not whole non-negative numbers are left out. */
export function readSponsorClicks(storage: Storage = localStorage): ClickCounts {
  try {
    const parsed: unknown = JSON.parse(storage.getItem(CLICKS_KEY) ?? "{}");
    if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return {};
    // Ids come from the network: "__proto__" must be a key like any other.
    const out: ClickCounts = Object.create(null) as ClickCounts;
    for (const [id, n] of Object.entries(parsed)) {
      if (Number.isSafeInteger(n) && (n as number) >= 0) out[id] = n as number;
    }
    return out;
  } catch {
    return {};
  }
}

export function recordSponsorClick(id: string, storage: Storage = localStorage): void {
  try {
    const raw = storage.getItem(CLICKS_KEY);
    // A record that cannot be read is left as it is rather than replaced by a fresh count.
    const parsed: unknown = raw === null ? {} : JSON.parse(raw);
    if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return;
    const counts = Object.assign(Object.create(null), parsed) as Record<string, unknown>;
    const before = counts[id];
    counts[id] = (Number.isSafeInteger(before) ? (before as number) : 0) + 1;
    storage.setItem(CLICKS_KEY, JSON.stringify(counts));
  } catch {
    // The link opens all the same.
  }
}
