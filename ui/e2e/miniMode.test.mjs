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

it("mini mode shows the bar alone; its row comes a second later; a click on the bar returns", async () => {
  const page = await openPage(browser, server.url, { media: false });
  // The row's timer runs on the page clock, held here so the second is exact on any machine.
  await page.clock.install();
  await page.setViewportSize({ width: 280, height: 84 });
  await page.getByRole("button", { name: "Mini Mode", exact: true }).click();
  const bar = page.getByTestId("mini-bar");
  await bar.waitFor();
  assert.equal(await page.locator("main").count(), 0);
  assert.equal(await bar.getAttribute("title"), "Click to expand (Esc)");
  assert.equal(await page.getByTestId("mini-zone").textContent(), "SILENT");
  assert.equal(await page.getByTestId("mini-row").count(), 0);

  await page.clock.runFor(1000);
  await page.getByTestId("mini-row").waitFor();
  const box = await bar.boundingBox();
  assert.deepEqual([box.width, box.height], [280, 44]);
  await page.screenshot({ path: "test-results/mini-bar.png" });

  await bar.click({ position: { x: 140, y: 22 } });
  await page.locator("main").waitFor();
  await page.clock.runFor(20_000);
  assert.deepEqual(await miniCalls(page), [
    { cmd: "set_mini_mode", args: { active: true, position: "top-right" } },
    { cmd: "set_mini_mode", args: { active: true, position: "top-right", height: 84 } },
    { cmd: "set_mini_mode", args: { active: false } },
  ]);
  assert.deepEqual(page.pageErrors, []);
});
