// Per-frame script cost of the level gauge, bar meter and trace together, and of the mini bar, in
// headless Chromium, driven at one level per display frame. Not a test: it prints numbers.
//
//   cd ui && node bench/views-bench.mjs [seconds]
//
// Two figures per run: the in-page time of store update plus React render and commit of the
// three views (flushSync per frame), and Chromium's own script-duration counter divided by the
// frames. The same run without any view mounted gives the store's share.

import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launchBrowser, startServer } from "../e2e/harness.mjs";
import { buildViewsFixture } from "./views-build.mjs";

const seconds = Number(process.argv[2] ?? 10);
const out = fs.mkdtempSync(path.join(os.tmpdir(), "tonvela-views-bench-"));
const page = await buildViewsFixture(out);
const server = await startServer(out);
const browser = await launchBrowser({});

async function run(mode, only) {
  const context = await browser.newContext({ viewport: { width: 420, height: 620 } });
  const tab = await context.newPage();
  await tab.goto(`${server.url}${page.slice(1)}?mode=${mode}${only ? `&only=${only}` : ""}`);
  await tab.waitForFunction(() => window.__views !== undefined);
  // Warm up: let the JIT see the hot paths first.
  await tab.evaluate(() => window.__views.runBench(2));
  const cdp = await context.newCDPSession(tab);
  await cdp.send("Performance.enable");
  const metric = async (name) =>
    (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === name).value;
  const script0 = await metric("ScriptDuration");
  const result = await tab.evaluate((s) => window.__views.runBench(s), seconds);
  const script1 = await metric("ScriptDuration");
  await context.close();
  return { ...result, cdpScriptMsPerFrame: ((script1 - script0) * 1000) / result.frames };
}

try {
  const baseline = await run("baseline");
  const views = await run("bench");
  const fmt = (r) =>
    `mean ${r.meanMs.toFixed(3)} ms, median ${r.medianMs.toFixed(3)} ms, p95 ${r.p95Ms.toFixed(3)} ms, ` +
    `max ${r.maxMs.toFixed(3)} ms; Chromium script ${r.cdpScriptMsPerFrame.toFixed(3)} ms/frame`;
  console.log(`frames per run: ${views.frames} (${seconds} s at the display rate)`);
  console.log(`store only:              ${fmt(baseline)}`);
  console.log(`store + gauge/bars/trace: ${fmt(views)}`);
  console.log(
    `views alone (difference of means): ${(views.meanMs - baseline.meanMs).toFixed(3)} ms/frame`,
  );
  for (const only of ["gauge", "bars", "trace"])
    console.log(`store + ${only} only: ${fmt(await run("bench", only))}`);
  console.log(`store + mini bar: ${fmt(await run("mini"))}`);
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(out, { recursive: true, force: true });
}
