// Export CSV in Chromium, where the page has no host and hands each file to the browser as a
// blob download: the sessions file always, the sponsor-clicks file only when something was
// clicked, each with its exact content.

import assert from "node:assert/strict";
import fs from "node:fs";
import { after, before, it } from "node:test";
import { ensureDist, launchBrowser, skipSetup, startServer } from "./harness.mjs";

let server;
let browser;
before(async () => {
  server = await startServer(await ensureDist());
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const HISTORY = [
  {
    date: "2026-01-05T14:03:07.123Z",
    score: 82,
    durationSeconds: 65,
    bestStreak: 9,
    threshold: 70,
  },
];
const SESSIONS_CSV =
  "Date,Score,Duration,Best Streak,Threshold\n2026-01-05T14:03:07.123Z,82,01:05,00:09,70";

async function exportPage(clicks) {
  // No bridge stub: the page is an ordinary web page here.
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e));
  await page.goto(server.url);
  await page.evaluate(
    ([history, clicks]) => {
      localStorage.setItem("tonvela_session_history", JSON.stringify(history));
      if (clicks) localStorage.setItem("tonvela_sponsor_clicks", JSON.stringify(clicks));
    },
    [HISTORY, clicks],
  );
  await page.reload();
  await skipSetup(page);
  const downloads = [];
  page.on("download", (d) => downloads.push(d));
  return { page, context, errors, downloads };
}

async function files(downloads) {
  const out = {};
  for (const d of downloads) {
    out[d.suggestedFilename()] = fs.readFileSync(await d.path(), "utf8");
  }
  return out;
}

it("downloads the sessions file, and the sponsor file once something was clicked", async () => {
  const day = new Date().toISOString().slice(0, 10);
  const { page, context, errors, downloads } = await exportPage({
    "=cmd|x": 2,
    "nhs-laryngitis": 5,
  });
  await page.getByRole("button", { name: "Export CSV" }).click();
  await waitForCount(downloads, 2);
  assert.deepEqual(await files(downloads), {
    [`tonvela-sessions-${day}.csv`]: SESSIONS_CSV,
    [`tonvela-sponsor-clicks-${day}.csv`]: "Sponsor ID,Clicks\nnhs-laryngitis,5\n'=cmd|x,2",
  });
  assert.deepEqual(errors, []);
  await context.close();
});

it("downloads no sponsor file when nothing was clicked", async () => {
  const day = new Date().toISOString().slice(0, 10);
  const { page, context, errors, downloads } = await exportPage({ "nhs-laryngitis": 0 });
  const button = page.getByRole("button", { name: "Export CSV" });
  // A second export is the event to wait for: a sponsor file from the first would come between.
  await button.click();
  await waitForCount(downloads, 1);
  await button.click();
  await waitForCount(downloads, 2);
  assert.deepEqual(
    downloads.map((d) => d.suggestedFilename()),
    [`tonvela-sessions-${day}.csv`, `tonvela-sessions-${day}.csv`],
  );
  assert.deepEqual(await files(downloads.slice(0, 1)), {
    [`tonvela-sessions-${day}.csv`]: SESSIONS_CSV,
  });
  assert.deepEqual(errors, []);
  await context.close();
});

async function waitForCount(list, n) {
  const end = Date.now() + 15000;
  while (list.length < n) {
    if (Date.now() > end) throw new Error(`waited for ${n} downloads, got ${list.length}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}
