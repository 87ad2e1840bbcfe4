import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { CLICKS_KEY, readSponsorClicks, recordSponsorClick } from "./clicks";
import {
  BUILTIN_FEED,
  FEED_CACHE_KEY,
  FEED_TIMEOUT_MS,
  checkSponsor,
  loadSponsorFeed,
  type FeedDeps,
  type Sponsor,
  type SponsorFeed,
} from "./feed";
import { SPONSOR_ICONS, sponsorIcon, sponsorLink } from "./link";
import { SponsorRotation } from "./rotation";
import { en } from "../i18n/en";
import { es } from "../i18n/es";

const sponsor = (id: string, extra: Partial<Sponsor> = {}): Sponsor => ({
  id,
  brand: `Brand ${id}`,
  title: `Title ${id}`,
  description: "Some words.",
  url: `https://example.com/${id}`,
  icon: "gear",
  category: "gear",
  contextZones: ["GOOD"],
  priority: 1,
  ...extra,
});

const feedText = (sponsors: unknown[], settings: unknown = {}) =>
  JSON.stringify({ sponsors, settings });

const NOW = 1_800_000_000_000;

function deps(fetchFeed: FeedDeps["fetchFeed"]) {
  const timers: { fn: () => void; ms: number }[] = [];
  const fetch = vi.fn(fetchFeed);
  const d: FeedDeps = {
    storage: localStorage,
    now: () => NOW,
    fetchFeed: fetch,
    setTimeout: (fn, ms) => timers.push({ fn, ms }),
  };
  return {
    d,
    fetch,
    delays: () => timers.map((t) => t.ms),
    fireTimers: () => timers.forEach((t) => t.fn()),
  };
}

beforeEach(() => localStorage.clear());

describe("checkSponsor drops records a view could not show safely", () => {
  it.each([
    ["no title", { title: undefined }],
    ["a numeric title", { title: 5 }],
    ["an empty id", { id: "" }],
    ["no description", { description: undefined }],
    ["a relative url", { url: "/ads" }],
    ["a javascript: url", { url: "javascript:alert(1)" }],
    ["a file url", { url: "file:///etc/passwd" }],
    // valid addresses that the host refuses to open, so a click would do nothing
    ["an upper-case scheme", { url: "HTTPS://example.com/" }],
    ["a leading space", { url: " https://example.com/" }],
    ["an IPv6 host", { url: "http://[::1]/" }],
    ["contextZones not a list", { contextZones: "GOOD" }],
    ["a text priority", { priority: "1" }],
    ["an infinite priority", { priority: Infinity }],
    ["an overlong id", { id: "x".repeat(65) }],
  ])("%s", (_name, change) => {
    expect(checkSponsor({ ...sponsor("a"), ...change })).toBeNull();
  });

  it("keeps a good record, dropping unknown zone names and keeping an unknown icon", () => {
    expect(
      checkSponsor({ ...sponsor("a"), icon: "rocket", contextZones: ["GOOD", "LOUDEST", 3] }),
    ).toEqual(sponsor("a", { icon: "rocket", contextZones: ["GOOD"] }));
    expect(sponsorIcon("rocket")).toBe("✨");
  });

  it.each([
    ["a null icon and category", { icon: null, category: null }],
    ["a non-text icon and no category", { icon: 3, category: undefined }],
  ])("keeps a record with %s, shown with the sparkles", (_name, change) => {
    const kept = checkSponsor({ ...sponsor("a"), ...change });
    expect(kept).toEqual(sponsor("a", { icon: "", category: "" }));
    expect(sponsorIcon(kept!.icon)).toBe("✨");
  });

  it("cuts an overlong brand or title at 120 characters and a description at 400, with an ellipsis", () => {
    const long = (n: number) => "ab ".repeat(n).slice(0, n);
    const kept = checkSponsor({
      ...sponsor("a"),
      brand: long(121),
      title: "🎙️".repeat(200),
      description: long(401),
    });
    expect(kept).not.toBeNull();
    expect(Array.from(kept!.brand)).toHaveLength(120);
    expect(kept!.brand).toBe(`${long(119)}…`);
    expect(kept!.title).toMatch(/^(🎙️)+…$/u);
    expect(Array.from(kept!.title).length).toBeLessThanOrEqual(120);
    expect(kept!.description).toBe(`${long(399).trimEnd()}…`);
    // At the bound nothing is cut.
    const exact = { ...sponsor("b"), brand: long(120), title: long(120), description: long(400) };
    expect(checkSponsor(exact)).toEqual(exact);
  });
});

describe("sponsorIcon", () => {
  it.each([
    ["mic", "🎙️"],
    ["health", "🍵"],
    ["learn", "🎓"],
    ["gear", "🎧"],
    ["toString", "✨"],
    ["", "✨"],
  ])("%s → %s", (icon, shown) => expect(sponsorIcon(icon)).toBe(shown));

  it("shows only characters that the bundled icon face covers", () => {
    const fontsCss = readFileSync(
      join(dirname(fileURLToPath(import.meta.url)), "../theme/fonts.css"),
      "utf8",
    );
    const rule = fontsCss
      .split("@font-face")
      .find((face) => face.includes('font-family: "Tonvela Icons"'));
    const range = rule?.match(/unicode-range:([^;]*);/)?.[1] ?? "";
    const covered = new Set(
      range
        .split(",")
        .map((r) => parseInt(r.trim().slice(2), 16))
        .filter((c) => !Number.isNaN(c)),
    );
    const shown = [...Object.keys(SPONSOR_ICONS), "anything else"].map(sponsorIcon);
    const uncovered = [...shown.join("")].filter((c) => !covered.has(c.codePointAt(0)!));
    expect(covered.size).toBeGreaterThan(0);
    expect(uncovered).toEqual([]);
  });
});

describe("the built-in feed", () => {
  // The mini bar's row reads "brand — title" and the card shows the brand above the title: a
  // title that names its brand again reads it twice.
  it("no title repeats its sponsor's brand", () => {
    const repeated = BUILTIN_FEED.sponsors.filter((s) =>
      s.title.toLowerCase().includes(s.brand.toLowerCase()),
    );
    expect(repeated.map((s) => s.title)).toEqual([]);
  });
});

describe("loadSponsorFeed", () => {
  const cache = (ageMinutes: number, sponsors: unknown[] = [sponsor("cached")]) =>
    localStorage.setItem(
      FEED_CACHE_KEY,
      JSON.stringify({ data: { sponsors, settings: {} }, fetchedAt: NOW - ageMinutes * 60_000 }),
    );

  it("uses a cache 59 minutes old without asking", async () => {
    cache(59);
    const { d, fetch } = deps(async () => feedText([sponsor("fresh")]));
    expect((await loadSponsorFeed(d)).sponsors.map((s) => s.id)).toEqual(["cached"]);
    expect(fetch).not.toHaveBeenCalled();
  });

  it("asks again when the cache is 61 minutes old, and stores the answer", async () => {
    cache(61);
    const { d, fetch } = deps(async () => feedText([sponsor("fresh")], { rotationMode: "x" }));
    expect((await loadSponsorFeed(d)).sponsors.map((s) => s.id)).toEqual(["fresh"]);
    expect(fetch).toHaveBeenCalledOnce();
    expect(JSON.parse(localStorage.getItem(FEED_CACHE_KEY)!)).toEqual({
      data: { sponsors: [sponsor("fresh")], settings: { rotationMode: "x" } },
      fetchedAt: NOW,
    });
  });

  it("checks a fresh cache's records too", async () => {
    cache(1, [{ ...sponsor("bad"), url: "javascript:x" }, sponsor("good")]);
    const { d } = deps(async () => undefined);
    expect((await loadSponsorFeed(d)).sponsors.map((s) => s.id)).toEqual(["good"]);
  });

  it.each([
    ["a rejected request", () => Promise.reject(new Error("500"))],
    ["no feed address", async () => undefined],
    ["bad JSON", async () => "{not json"],
    ["sponsors not a list", async () => JSON.stringify({ sponsors: {}, settings: {} })],
    ["no settings", async () => JSON.stringify({ sponsors: [sponsor("a")] })],
    ["a list at the top", async () => "[]"],
  ])(
    "falls back to the built-in feed on %s, leaving an expired cache alone",
    async (_n, fetchFeed) => {
      cache(120);
      const before = localStorage.getItem(FEED_CACHE_KEY);
      const { d } = deps(fetchFeed);
      expect(await loadSponsorFeed(d)).toBe(BUILTIN_FEED);
      expect(localStorage.getItem(FEED_CACHE_KEY)).toBe(before);
    },
  );

  it("falls back when the answer takes longer than the time-out", async () => {
    const { d, delays, fireTimers } = deps(() => new Promise(() => {}));
    const loading = loadSponsorFeed(d);
    expect(delays()).toEqual([5000]);
    fireTimers();
    expect(await loading).toBe(BUILTIN_FEED);
    expect(FEED_TIMEOUT_MS).toBe(5000);
  });

  it("caches nothing when every record fails, so a mended feed is asked for again", async () => {
    cache(120);
    const before = localStorage.getItem(FEED_CACHE_KEY);
    const broken = [
      { ...sponsor("a"), url: "javascript:x" },
      { ...sponsor("b"), priority: null },
    ];
    const { d } = deps(async () => feedText(broken));
    expect(await loadSponsorFeed(d)).toBe(BUILTIN_FEED);
    expect(localStorage.getItem(FEED_CACHE_KEY)).toBe(before);
  });

  it("caches a feed that lists no sponsors at all", async () => {
    const { d } = deps(async () => feedText([]));
    expect((await loadSponsorFeed(d)).sponsors).toEqual([]);
    expect(JSON.parse(localStorage.getItem(FEED_CACHE_KEY)!).data.sponsors).toEqual([]);
  });

  it("keeps the good records of a feed with one bad record", async () => {
    const { d } = deps(async () =>
      feedText([sponsor("a"), { ...sponsor("b"), contextZones: null }, sponsor("c")]),
    );
    expect((await loadSponsorFeed(d)).sponsors.map((s) => s.id)).toEqual(["a", "c"]);
  });
});

describe("SponsorRotation", () => {
  const A = sponsor("A", { contextZones: ["GOOD"], priority: 1 });
  const B = sponsor("B", { contextZones: ["GOOD"], priority: 1 });
  const LOW = sponsor("LOW", { contextZones: ["TOO_LOUD"], priority: 5 });
  const LOWER = sponsor("LOWER", { contextZones: ["TOO_LOUD"], priority: 0 });

  async function rotation(sponsors: Sponsor[]) {
    const r = new SponsorRotation(async () => ({ sponsors, settings: {} }));
    await Promise.resolve();
    await Promise.resolve();
    return r;
  }

  it("starts on the built-in first sponsor and switches to the feed's first", async () => {
    let answer!: (f: SponsorFeed) => void;
    const r = new SponsorRotation(() => new Promise((res) => (answer = res)));
    const seen = vi.fn();
    r.subscribe(seen);
    expect(r.current).toBe(BUILTIN_FEED.sponsors[0]);
    expect(r.settled).toBe(false);
    answer({ sponsors: [LOW, A], settings: {} });
    await vi.waitFor(() => expect(seen).toHaveBeenCalled());
    expect(r.current).toBe(LOW);
    expect(r.settled).toBe(true);
  });

  it("tells its views when a load that changes nothing has answered", async () => {
    const seen = vi.fn();
    const r = new SponsorRotation(async () => ({ sponsors: [], settings: {} }));
    r.subscribe(seen);
    await vi.waitFor(() => expect(seen).toHaveBeenCalledTimes(1));
    expect(r.settled).toBe(true);
    expect(r.current).toBe(BUILTIN_FEED.sponsors[0]);
  });

  it("keeps the built-in list when the feed is empty", async () => {
    const r = await rotation([]);
    expect(r.next().id).toBe(BUILTIN_FEED.sponsors[1]!.id);
  });

  it("next with two equal candidates gives B, A, B", async () => {
    const r = await rotation([A, LOW, B]);
    expect([r.next("GOOD"), r.next("GOOD"), r.next("GOOD")].map((s) => s.id)).toEqual([
      "B",
      "A",
      "B",
    ]);
  });

  it("next with a zone nobody lists rotates all sponsors in priority order", async () => {
    const r = await rotation([A, LOW, LOWER]);
    // Candidates by priority: LOWER, A, LOW; the index starts at 0.
    expect([r.next("SILENT"), r.next("SILENT"), r.next()].map((s) => s.id)).toEqual([
      "A",
      "LOW",
      "LOWER",
    ]);
  });

  it.each([
    ["the lowest priority fitting the zone", "TOO_LOUD", "LOWER"],
    ["the list's first when none fits, even with a lower priority elsewhere", "QUIET", "LOW"],
  ] as const)("getContextual gives %s", async (_n, zone, id) => {
    const r = await rotation([LOW, A, LOWER]);
    expect(r.getContextual(zone).id).toBe(id);
    expect(r.current.id).toBe("LOW");
  });
});

describe("sponsorLink", () => {
  it.each([
    [
      "no query",
      "https://x.test/a",
      "sponsor",
      "s1",
      "https://x.test/a?utm_source=tonvela&utm_medium=sponsor&utm_campaign=s1",
    ],
    [
      "a query",
      "https://x.test/a?ref=1",
      "mini",
      "s1",
      "https://x.test/a?ref=1&utm_source=tonvela&utm_medium=mini&utm_campaign=s1",
    ],
    [
      "an id with & and #",
      "https://x.test/",
      "sponsor",
      "a&utm_source=evil#x",
      "https://x.test/?utm_source=tonvela&utm_medium=sponsor&utm_campaign=a%26utm_source%3Devil%23x",
    ],
    [
      "a fragment",
      "https://x.test/p?q=1#part",
      "sponsor",
      "s1",
      "https://x.test/p?q=1&utm_source=tonvela&utm_medium=sponsor&utm_campaign=s1#part",
    ],
    [
      "a question mark only in the fragment",
      "https://x.test/p#a?b",
      "sponsor",
      "s1",
      "https://x.test/p?utm_source=tonvela&utm_medium=sponsor&utm_campaign=s1#a?b",
    ],
  ] as const)("%s", (_n, url, medium, id, link) => {
    expect(sponsorLink(url, medium, id)).toBe(link);
  });
});

describe("sponsor clicks", () => {
  it("the first click creates a count of 1, the next adds one", () => {
    recordSponsorClick("a");
    expect(readSponsorClicks()).toEqual({ a: 1 });
    recordSponsorClick("a");
    recordSponsorClick("b");
    expect(readSponsorClicks()).toEqual({ a: 2, b: 1 });
  });

  it.each([
    ["not JSON", "{", {}],
    ["a list", "[1]", {}],
    ["bad counts left out", '{"a":2,"b":"3","c":-1,"d":1.5}', { a: 2 }],
  ])("reading %s", (_n, text, counts) => {
    localStorage.setItem(CLICKS_KEY, text);
    expect(readSponsorClicks()).toEqual(counts);
  });

  it("counts an id that names an object's prototype like any other", () => {
    recordSponsorClick("__proto__");
    recordSponsorClick("a");
    recordSponsorClick("__proto__");
    expect(localStorage.getItem(CLICKS_KEY)).toBe('{"__proto__":2,"a":1}');
    expect(Object.entries(readSponsorClicks())).toEqual([
      ["__proto__", 2],
      ["a", 1],
    ]);
  });

  it("leaves an unreadable record in place", () => {
    localStorage.setItem(CLICKS_KEY, "{");
    recordSponsorClick("a");
    expect(localStorage.getItem(CLICKS_KEY)).toBe("{");
  });
});

describe("privacy text", () => {
  // The feed request is a second reason the program goes online; the text must not deny it.
  it.each([
    ["en", en, /updates/, /recommendations/],
    ["es", es, /actualizaciones/, /recomendaciones/],
  ])("%s names both updates and recommendations", (_l, table, updates, feed) => {
    expect(table.privacy.networkText).toMatch(updates);
    expect(table.privacy.networkText).toMatch(feed);
  });
});
