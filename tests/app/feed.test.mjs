// The recommendation feed through the real binary, from a loopback server that, like a plain
// file server, sends no cross-origin headers: a good feed reaches the idle card, and every kind
// of bad answer leaves the built-in recommendations in place with the page still drawn.
// Needs a build whose feed address is that server (scripts/test.sh configures
// -DTONVELA_SPONSOR_FEED_BASE=http://127.0.0.1:18642).
import { test } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { readFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import { BIN, envForTest, launchWithDriver, skipSetup, waitFor } from "./harness.mjs";

async function feedBase() {
  const cache = await readFile(join(dirname(BIN), "..", "CMakeCache.txt"), "utf8");
  const base = /^TONVELA_SPONSOR_FEED_BASE:STRING=(.*)$/m.exec(cache)?.[1] ?? "";
  const port = /^http:\/\/127\.0\.0\.1:(\d+)$/.exec(base)?.[1];
  assert.ok(port, `build with -DTONVELA_SPONSOR_FEED_BASE=http://127.0.0.1:<port>, not "${base}"`);
  return Number(port);
}

const record = (id, extra = {}) => ({
  id,
  brand: `Brand ${id}`,
  title: `Title ${id}`,
  description: `About ${id}`,
  url: `https://example.org/${id}`,
  icon: "learn",
  category: "health",
  contextZones: ["GOOD"],
  priority: 1,
  ...extra,
});
const feed = (sponsors) => JSON.stringify({ sponsors, settings: {} });
const BUILTIN_FIRST = "nih-nidcd-voice";

// What the server answers for each case, and the sponsor the idle card then shows.
const CASES = [
  {
    name: "good feed",
    status: 200,
    body: feed([record("alpha"), record("beta")]),
    shows: "alpha",
  },
  {
    name: "one bad record among good ones",
    status: 200,
    body: feed([
      record("broken", { title: undefined, url: "javascript:alert(1)" }),
      record("gamma"),
      record("delta", { contextZones: "GOOD" }),
    ]),
    shows: "gamma",
  },
  {
    name: "a long title, no icon and no category",
    status: 200,
    body: feed([record("long", { title: "T".repeat(150), icon: null, category: null })]),
    shows: "long",
    card: { title: `${"T".repeat(119)}…`, icon: "✨" },
  },
  {
    name: "no usable record",
    status: 200,
    body: feed([record("bad", { url: "javascript:alert(1)" }), record("worse", { id: "" })]),
    shows: BUILTIN_FIRST,
  },
  {
    name: "status 500",
    status: 500,
    body: feed([record("err")]),
    shows: BUILTIN_FIRST,
    host: /status 500/,
  },
  {
    name: "bad JSON",
    status: 200,
    body: '{"sponsors": [',
    shows: BUILTIN_FIRST,
  },
  {
    name: "wrong shape",
    status: 200,
    body: '{"sponsors": {"a": 1}}',
    shows: BUILTIN_FIRST,
  },
  {
    name: "answer larger than the cap",
    status: 200,
    body: feed([record("huge", { description: "x".repeat(400_000) })]),
    shows: BUILTIN_FIRST,
    host: /larger than 262144 bytes/,
  },
  { name: "no answer within the time-out", hang: true, shows: BUILTIN_FIRST, host: /5000 ms/ },
];

test("the feed from a loopback server, and every bad answer falls back", async (t) => {
  const port = await feedBase();
  // The first page, before any case, is answered "not found".
  let current = { status: 404, body: "" };
  const requests = [];
  const hanging = new Set();
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    if (current.hang) {
      hanging.add(res);
      return;
    }
    res.writeHead(current.status, { "content-type": "application/json" });
    res.end(current.body);
  });
  await new Promise((resolve) => server.listen(port, "127.0.0.1", resolve));
  t.after(() => {
    for (const res of hanging) res.destroy();
    server.close();
  });

  const env = await envForTest(t, { display: 45 });
  const { driver } = await launchWithDriver(env, 4945);
  await waitFor("the first feed load", () =>
    driver.execute(`return document.querySelector('.sponsor-card[data-feed="settled"]') !== null`),
  );
  for (const c of CASES) {
    current = c;
    const before = requests.length;
    // A fresh page with no cached feed asks again.
    await driver.execute(`localStorage.removeItem("tonvela_remote_sponsors");
      window.__stale = true; location.reload();`);
    await waitFor(`${c.name}: the page again`, async () =>
      driver.execute(`return !window.__stale && document.readyState === "complete"`),
    );
    // Every page load begins with the calibration wizard; the card shows past it.
    await skipSetup(driver);
    await waitFor(`${c.name}: the feed load`, async () =>
      driver.execute(
        `return document.querySelector('.sponsor-card[data-feed="settled"]') !== null`,
      ),
    );
    assert.deepEqual(requests.slice(before), ["/ads.json"], c.name);
    const shown = await driver.execute(
      `return document.querySelector(".main-view .sponsor-card")?.dataset.sponsor ?? null`,
    );
    assert.equal(shown, c.shows, c.name);
    if (c.card) {
      const card = await driver.execute(`const card = document.querySelector(".main-view .sponsor-card");
        return {
          title: card.querySelector(".sponsor-card__title").textContent,
          icon: card.querySelector(".sponsor-card__icon").textContent,
        };`);
      assert.deepEqual(card, c.card, c.name);
    }
    const cached = await driver.execute(`return localStorage.getItem("tonvela_remote_sponsors")`);
    assert.equal(cached !== null, c.shows !== BUILTIN_FIRST, `${c.name}: cached`);
    // The host's own answer: the document's text, or an error saying why there is none.
    const answer = await driver.invoke("sponsors.fetch_feed");
    if (c.host) {
      assert.equal(answer.ok, false, c.name);
      assert.match(answer.error, c.host, c.name);
    } else {
      assert.deepEqual(answer, { ok: true, value: c.body }, c.name);
    }
  }
});
