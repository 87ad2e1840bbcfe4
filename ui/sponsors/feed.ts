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

const text = (v: unknown, max: number, required = true): v is string =>
  typeof v === "string" && v.length <= max && (!required || v.trim().length > 0);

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

/** A record a view can show safely, or null. Unknown zone names are dropped, not fatal. */
export function checkSponsor(v: unknown): Sponsor | null {
  if (typeof v !== "object" || v === null || Array.isArray(v)) return null;
  const r = v as Record<string, unknown>;
  if (!text(r.id, MAX_ID) || !text(r.brand, MAX_SHORT) || !text(r.title, MAX_SHORT)) return null;
  if (!text(r.description, MAX_DESCRIPTION, false) || !webAddress(r.url)) return null;
  if (r.icon !== undefined && !text(r.icon, MAX_SHORT, false)) return null;
  if (r.category !== undefined && !text(r.category, MAX_SHORT, false)) return null;
  if (!Array.isArray(r.contextZones)) return null;
  if (typeof r.priority !== "number" || !Number.isFinite(r.priority)) return null;
  const zones = r.contextZones.filter((z): z is ZoneName => ZONE_NAMES.includes(z as ZoneName));
  return {
    id: r.id,
    brand: r.brand,
    title: r.title,
    description: r.description,
    url: r.url,
    icon: (r.icon as string | undefined) ?? "",
    category: (r.category as string | undefined) ?? "",
    contextZones: [...new Set(zones)],
    priority: r.priority,
  };
}

/** A feed document's usable part, or null when its shape is wrong. Bad records are dropped. */
export function checkFeed(v: unknown): SponsorFeed | null {
  if (typeof v !== "object" || v === null || Array.isArray(v)) return null;
  const r = v as Record<string, unknown>;
  if (!Array.isArray(r.sponsors)) return null;
  if (typeof r.settings !== "object" || r.settings === null || Array.isArray(r.settings)) {
    return null;
  }
  const sponsors = r.sponsors.map(checkSponsor).filter((s): s is Sponsor => s !== null);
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
