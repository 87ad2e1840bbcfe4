// Time to the page's first frame in Chromium: from navigation start to the app root's first
// content and to the first contentful paint, over repeated fresh loads of each built page given
// (default: ui/dist). Run by hand to compare two builds, e.g. before and after a change:
//   node bench/first-frame.measure.mjs /tmp/dist-before dist
// Prints the median and the spread of each build; the loads alternate between the builds, so a
// machine that gets busier part way through weighs on both alike.

import path from "node:path";
import { UI_DIR, launchBrowser, startServer } from "../e2e/harness.mjs";

const LOADS = Number(process.env.LOADS ?? 21);
const dists = process.argv.slice(2).map((d) => path.resolve(d));
if (dists.length === 0) dists.push(path.join(UI_DIR, "dist"));

// Runs before the page's scripts: the moment the app root first gets content.
function rootProbe() {
  new MutationObserver((_, observer) => {
    if (!document.getElementById("root")?.firstChild) return;
    observer.disconnect();
    window.__rootContentAt = performance.now();
  }).observe(document, { childList: true, subtree: true });
}

const servers = await Promise.all(dists.map((d) => startServer(d)));
const browser = await launchBrowser({});
const results = dists.map(() => ({ root: [], fcp: [] }));
try {
  for (let i = 0; i < LOADS; i++) {
    for (const [k, server] of servers.entries()) {
      const context = await browser.newContext({ viewport: { width: 420, height: 620 } });
      await context.addInitScript(rootProbe);
      const page = await context.newPage();
      await page.goto(server.url);
      const handle = await page.waitForFunction(() => {
        const paint = performance.getEntriesByName("first-contentful-paint")[0];
        return window.__rootContentAt !== undefined && paint
          ? { root: window.__rootContentAt, fcp: paint.startTime }
          : null;
      });
      const { root, fcp } = await handle.jsonValue();
      results[k].root.push(root);
      results[k].fcp.push(fcp);
      await context.close();
    }
  }
} finally {
  await browser.close();
  await Promise.all(servers.map((s) => s.close()));
}

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return `median ${q(0.5).toFixed(1)} ms (p10 ${q(0.1).toFixed(1)}, p90 ${q(0.9).toFixed(1)})`;
};
for (const [k, dist] of dists.entries()) {
  console.log(dist);
  console.log(`  root content          ${stats(results[k].root)}`);
  console.log(`  first contentful paint ${stats(results[k].fcp)}`);
}
