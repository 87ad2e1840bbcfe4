// The recommendation records: the built-in list, the checks every fetched or cached record
// must pass before a view sees it, and the feed load with its one-hour cache.

import { invokeHost } from "../bridge/invokeHost";
import { ZONE_NAMES, type ZoneName } from "../engine/types";

export interface Sponsor {
  id: string;
  brand: string;
  title: string;
  description: string;
  url: string;
  icon: string;
  category: string;
  contextZones: ZoneName[];
  priority: number;
}

export interface SponsorFeed {
  sponsors: Sponsor[];
  settings: Record<string, unknown>;
}

export const FEED_CACHE_KEY = "tonvela_remote_sponsors";
export const FEED_TIMEOUT_MS = 5000;
export const FEED_CACHE_MS = 3_600_000;

export const BUILTIN_FEED: SponsorFeed = {
  sponsors: [
    {
      id: "nih-nidcd-voice",
      brand: "NIDCD",
      title: "Voice, speech and language health",
      description:
        "Plain-language guidance from the U.S. National Institute on Deafness and Other Communication Disorders on taking care of your voice.",
      url: "https://www.nidcd.nih.gov/health/taking-care-your-voice",
      icon: "learn",
      category: "health",
      contextZones: ["GOOD", "QUIET", "SILENT"],
      priority: 1,
    },
    {
      id: "nhs-laryngitis",
      brand: "NHS",
      title: "Laryngitis and a hoarse voice",
      description:
        "The UK National Health Service on what strains the voice, how to rest it and when to see a doctor.",
      url: "https://www.nhs.uk/conditions/laryngitis/",
      icon: "learn",
      category: "health",
      contextZones: ["GOOD", "QUIET", "SILENT"],
      priority: 1,
    },
  ],
  settings: {
    rotationMode: "round-robin",
    maxCardsPerSession: 3,
    showInMiniMode: true,
    miniIntervalSeconds: 300,
    miniDisplaySeconds: 15,
    showDuringActiveSession: false,
  },
};

const MAX_ID = 64;
const MAX_SHORT = 120;
const MAX_DESCRIPTION = 400;
const MAX_URL = 2048;

const shown = (v: unknown): v is string => typeof v === "string" && v.trim().length > 0;
const text = (v: unknown, max: number): v is string => shown(v) && v.length <= max;

const graphemes = new Intl.Segmenter(undefined, { granularity: "grapheme" });

/**
 * Words longer than a view has room for are cut, not refused: the record still shows, ending in
 * an ellipsis. The bound counts code points; the cut falls between whole characters as a reader
 * sees them, so an emoji never loses its presentation mark or a letter its accent.
 */
export function shorten(v: string, max: number): string {
  if (Array.from(v).length <= max) return v;
  let kept = "";
  let count = 0;
  for (const { segment } of graphemes.segment(v)) {
    const n = Array.from(segment).length;
    if (count + n > max - 1) break;
    kept += segment;
    count += n;
  }
  return `${kept.trimEnd()}…`;
}

/** What the host agrees to open as a web page; a sponsor shown with any other link would do
 * nothing when clicked. */
const HOST_OPENS = /^https?:\/\/\w./;

function webAddress(v: unknown): v is string {
  if (!text(v, MAX_URL) || !HOST_OPENS.test(v)) return false;
  try {
    const u = new URL(v);
    return (u.protocol === "https:" || u.protocol === "http:") && u.hostname !== "";
  } catch {
    return false;
  }
}

/**
 * A record a view can show safely, or null. Only what would make it unusable refuses it (no id
 * or title, a link the host would not open, no zones list or priority); long texts are cut,
 * unknown zone names dropped, and an icon or category of any other kind is carried as empty,
 * which shows the sparkles.
 */
export function checkSponsor(v: unknown): Sponsor | null {
  if (typeof v !== "object" || v === null || Array.isArray(v)) return null;
  const r = v as Record<string, unknown>;
  if (!text(r.id, MAX_ID) || !shown(r.brand) || !shown(r.title)) return null;
  if (typeof r.description !== "string" || !webAddress(r.url)) return null;
  if (!Array.isArray(r.contextZones)) return null;
  if (typeof r.priority !== "number" || !Number.isFinite(r.priority)) return null;
  const zones = r.contextZones.filter((z): z is ZoneName => ZONE_NAMES.includes(z as ZoneName));
  const word = (w: unknown) => (typeof w === "string" ? shorten(w, MAX_SHORT) : "");
  return {
    id: r.id,
    brand: shorten(r.brand, MAX_SHORT),
    title: shorten(r.title, MAX_SHORT),
    description: shorten(r.description, MAX_DESCRIPTION),
    url: r.url,
    icon: word(r.icon),
    category: word(r.category),
    contextZones: [...new Set(zones)],
    priority: r.priority,
  };
}

/**
 * A feed document's usable part, or null when its shape is wrong or none of its records is
 * usable. Unusable records among good ones are dropped.
 */
export function checkFeed(v: unknown): SponsorFeed | null {
  if (typeof v !== "object" || v === null || Array.isArray(v)) return null;
  const r = v as Record<string, unknown>;
  if (!Array.isArray(r.sponsors)) return null;
  if (typeof r.settings !== "object" || r.settings === null || Array.isArray(r.settings)) {
    return null;
  }
  const sponsors = r.sponsors.map(checkSponsor).filter((s): s is Sponsor => s !== null);
  // A list of records that all fail is a broken feed, not an empty one: kept, it would hide a
  // mended feed behind the built-in cards for the cache's whole hour.
  if (sponsors.length === 0 && r.sponsors.length > 0) return null;
  return { sponsors, settings: r.settings as Record<string, unknown> };
}

export interface FeedDeps {
  storage: Storage;
  now(): number;
  /** The feed document's text, or undefined when there is no feed to ask. */
  fetchFeed(): Promise<string | undefined>;
  setTimeout(fn: () => void, ms: number): unknown;
}

// The host asks the maker's service: the page's own origin is a private scheme that the
// service, like any plain file server, sends no cross-origin headers for.
const hostFetch = async (): Promise<string | undefined> => {
  const body = await invokeHost<unknown>("sponsors.fetch_feed");
  return typeof body === "string" ? body : undefined;
};

const defaultDeps = (): FeedDeps => ({
  storage: localStorage,
  now: Date.now,
  fetchFeed: hostFetch,
  setTimeout: (fn, ms) => setTimeout(fn, ms),
});

function readCache(deps: FeedDeps): SponsorFeed | null {
  const raw = deps.storage.getItem(FEED_CACHE_KEY);
  if (raw === null) return null;
  const entry: unknown = JSON.parse(raw);
  if (typeof entry !== "object" || entry === null) return null;
  const { data, fetchedAt } = entry as { data?: unknown; fetchedAt?: unknown };
  if (typeof fetchedAt !== "number" || !(deps.now() - fetchedAt < FEED_CACHE_MS)) return null;
  // The cache is as untrusted as the network it came from.
  return checkFeed(data);
}

function withTimeout<T>(p: Promise<T>, deps: FeedDeps): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    deps.setTimeout(() => reject(new Error("feed time-out")), FEED_TIMEOUT_MS);
    p.then(resolve, reject);
  });
}

/** The feed to show; never fails. Falls back to the built-in feed on any trouble. */
export async function loadSponsorFeed(deps: FeedDeps = defaultDeps()): Promise<SponsorFeed> {
  try {
    const cached = readCache(deps);
    if (cached) return cached;
  } catch {
    // An unreadable cache is a miss.
  }
  try {
    const body = await withTimeout(deps.fetchFeed(), deps);
    if (body === undefined) return BUILTIN_FEED;
    const feed = checkFeed(JSON.parse(body));
    if (!feed) return BUILTIN_FEED;
    try {
      deps.storage.setItem(FEED_CACHE_KEY, JSON.stringify({ data: feed, fetchedAt: deps.now() }));
    } catch {
      // Not cached; the next view asks again.
    }
    return feed;
  } catch {
    return BUILTIN_FEED;
  }
}
