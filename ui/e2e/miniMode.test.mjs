// The mini-mode switch as the tray and the button reach it: the store flips first, then
// set_mini_mode goes to the host without waiting, and a failing host changes nothing.

import assert from "node:assert/strict";
import { after, before, it } from "node:test";
import { ensureDist, launchBrowser, openPage, startServer } from "./harness.mjs";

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

const miniCalls = (page) =>
  page.evaluate(() => window.__hostCalls.filter((c) => c.cmd === "set_mini_mode"));

it("button and tray entry alternate set_mini_mode with the current corner", async () => {
  const page = await openPage(browser, server.url, { media: false });
  await page.getByRole("button", { name: "Mini Mode", exact: true }).click();
  assert.equal(await page.evaluate(() => typeof window.__toggleMiniMode), "function");
  await page.evaluate(() => window.__toggleMiniMode());
  await page.evaluate(() => window.__toggleMiniMode());
  assert.deepEqual(await miniCalls(page), [
    { cmd: "set_mini_mode", args: { active: true, position: "top-right" } },
    { cmd: "set_mini_mode", args: { active: false, position: "top-right" } },
    { cmd: "set_mini_mode", args: { active: true, position: "top-right" } },
  ]);
  assert.deepEqual(page.pageErrors, []);
});

it("a host that refuses the command leaves the page working", async () => {
  const page = await openPage(browser, server.url, {
    media: false,
    host: { get_config: null, save_config: null, set_mini_mode: { error: "window is gone" } },
  });
  const rejections = [];
  page.on("console", (m) => m.type() === "error" && rejections.push(m.text()));
  await page.evaluate(() => window.__toggleMiniMode());
  await page.evaluate(() => window.__toggleMiniMode());
  await page.waitForTimeout(200);
  assert.equal((await miniCalls(page)).length, 2);
  assert.deepEqual(page.pageErrors, []);
  assert.deepEqual(rejections, []);
});
