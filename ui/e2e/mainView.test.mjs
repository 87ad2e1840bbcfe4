// The main view in Chromium: the keys' default actions where a browser has them (a focused
// button, the range control), and the alert look of a long too-loud episode, with and without
// reduced motion.

import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import {
  ensureDist,
  launchBrowser,
  openPage,
  sine,
  startServer,
  tempDir,
  writeWav,
} from "./harness.mjs";

let server;
let browser;
const dir = tempDir();

before(async () => {
  server = await startServer(await ensureDist());
  browser = await launchBrowser({
    // Loud enough to sit well inside the too-loud zone at the lowest limit, and long enough not
    // to loop while a test listens: the click where the file starts over is heard as a burst.
    wav: writeWav(path.join(dir, "tone.wav"), 48000, [sine(1000, 0.9, 30)]),
  });
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const button = (page, name) => page.getByRole("button", { name, exact: true });
const captures = (page) => page.evaluate(() => window.__media.constraints.length);
const miniCalls = (page) =>
  page.evaluate(() => window.__hostCalls.filter((c) => c.cmd === "set_mini_mode").length);

describe("keys where the browser has a default action", () => {
  it("Space on a focused button acts once, in place of the button's own press", async () => {
    const page = await openPage(browser, server.url);
    await button(page, "Start").focus();
    await page.keyboard.press(" ");
    await page.getByTestId("warmup").waitFor();
    // A press let through would have clicked the warm-up's Start on key-up and begun capture.
    assert.equal(await captures(page), 0);
    assert.equal(await button(page, "Stop").count(), 0);
    await button(page, "Start").focus();
    await page.keyboard.press(" ");
    await button(page, "Stop").waitFor();
    assert.equal(await captures(page), 1);
    assert.deepEqual(page.pageErrors, []);
  });

  it("the range control keeps its keys: Space and Escape there do nothing else", async () => {
    const page = await openPage(browser, server.url);
    const slider = page.getByRole("slider");
    await slider.focus();
    await page.keyboard.press(" ");
    await page.keyboard.press("Escape");
    await page.keyboard.press("ArrowLeft");
    // The arrow, pressed last, has stepped the limit: the keys before it have been handled.
    await page.getByText("Limit: 69", { exact: true }).waitFor();
    assert.equal(await page.getByTestId("warmup").count(), 0);
    assert.equal(await miniCalls(page), 0);
    // Outside it, Escape switches mini mode.
    await page.locator("h1").click();
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => window.__hostCalls.some((c) => c.cmd === "set_mini_mode"));
  });
});

describe("a long too-loud episode", () => {
  /**
   * Starts monitoring with the limit at 0, so the tone is too loud from its first frames, waits
   * for tier 3 (5 s into the episode) and samples the main column's look over the following
   * display frames.
   */
  async function tier3Look(reducedMotion) {
    const page = await openPage(browser, server.url, { media: { raw: true } });
    await page.emulateMedia({ reducedMotion });
    await page.getByRole("slider").focus();
    await page.keyboard.press("Home");
    await page.getByText("Limit: 0", { exact: true }).waitFor();
    await page.locator("h1").click();
    await page.keyboard.press(" ");
    await page.keyboard.press(" ");
    await page.locator('.main-view[data-tier="1"]').waitFor();
    await page.locator('.main-view[data-tier="3"]').waitFor({ timeout: 20000 });
    const samples = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const seen = [];
          const column = document.querySelector(".main-view");
          const zone = () => document.querySelector(".level-gauge").dataset.zone;
          const take = () => {
            const cs = getComputedStyle(column);
            seen.push({
              t: performance.now(),
              tier: column.dataset.tier,
              zone: zone(),
              background: cs.backgroundColor,
              shadow: cs.boxShadow,
              transform: cs.transform,
            });
            if (seen.length < 90) requestAnimationFrame(take);
            else resolve(seen);
          };
          requestAnimationFrame(take);
        }),
    );
    await page.close();
    return samples.filter((s) => s.tier === "3");
  }

  /**
   * The samples whose zone has held for longer than the background's fade (0.15 s, plus a view
   * period), so that it must show that zone's colour exactly; just after a change it is on its way.
   */
  function settled(samples) {
    let changedAt = -Infinity;
    return samples.filter((s, i) => {
      if (i > 0 && s.zone !== samples[i - 1].zone) changedAt = s.t;
      return s.t - changedAt > 200;
    });
  }

  const BG = {
    SILENT: "rgb(10, 31, 18)",
    QUIET: "rgb(7, 26, 31)",
    GOOD: "rgb(15, 31, 4)",
    LOUD: "rgb(31, 20, 0)",
    TOO_LOUD: "rgb(31, 0, 7)",
  };

  it("pulses the red border and glow twice a second and shakes the column", async () => {
    const samples = await tier3Look("no-preference");
    assert.ok(samples.length >= 30, `${samples.length} samples at tier 3`);
    const steady = settled(samples);
    assert.ok(steady.length >= 30, `${steady.length} samples in a steady zone`);
    for (const s of steady) assert.equal(s.background, BG[s.zone], JSON.stringify(s));
    for (const s of samples) {
      assert.match(s.shadow, /rgb\(255, 23, 68\)/);
    }
    const shadows = new Set(samples.map((s) => s.shadow));
    const offsets = new Set(samples.map((s) => s.transform));
    assert.ok(shadows.size >= 3, `the pulse moves: ${[...shadows].join(" | ")}`);
    assert.ok(offsets.size >= 3, `the column shakes: ${[...offsets].join(" | ")}`);
  });

  it("keeps the colours and drops the motion when reduced motion is asked for", async () => {
    const samples = await tier3Look("reduce");
    assert.ok(samples.length >= 30, `${samples.length} samples at tier 3`);
    const steady = settled(samples);
    assert.ok(steady.length >= 30, `${steady.length} samples in a steady zone`);
    for (const s of steady) assert.equal(s.background, BG[s.zone], JSON.stringify(s));
    for (const s of samples) assert.equal(s.transform, "none", JSON.stringify(s));
    const shadows = [...new Set(samples.map((s) => s.shadow))];
    assert.equal(shadows.length, 1, shadows.join(" | "));
    assert.match(shadows[0], /rgb\(255, 23, 68\) 0px 0px 0px 2px inset/);
  });
});

describe("a stop while a panel is open", () => {
  it("leaves the keys in the panel, and the summary beneath gets them when the panel goes", async () => {
    const page = await openPage(browser, server.url, {
      host: {
        get_config: null,
        save_config: null,
        set_always_on_top: null,
        set_mini_mode: null,
        "shortcut.register": null,
      },
    });
    await button(page, "Start").click();
    await button(page, "Start").click();
    await page.getByTestId("session-timer").getByText("00:01").waitFor();
    await button(page, "Settings").click();
    const settings = page.getByRole("dialog", { name: "Settings" });
    const holdsFocus = (dialog) => dialog.evaluate((el) => el.contains(document.activeElement));
    assert.equal(await holdsFocus(settings), true);
    // Pressed in a game: the program's window keeps its panel open.
    await page.waitForFunction(
      () => window.__hostCalls.filter((c) => c.cmd === "shortcut.register").length === 2,
    );
    await page.evaluate(() =>
      window.__tonvelaHostEvent({
        type: "shortcut",
        shortcut: "CommandOrControl+Shift+V",
        state: "Pressed",
      }),
    );
    const summary = page.getByRole("dialog", { name: "Session Summary" });
    await summary.waitFor();
    for (let i = 0; i < 6; i++) {
      await page.keyboard.press("Tab");
      assert.equal(await holdsFocus(settings), true);
    }
    assert.equal(await holdsFocus(summary), false);
    await settings.getByRole("button", { name: "Close" }).click();
    await settings.waitFor({ state: "detached" });
    assert.equal(await summary.evaluate((el) => document.activeElement === el), true);
    await page.keyboard.press("Tab");
    assert.equal(await holdsFocus(summary), true);
    assert.deepEqual(page.pageErrors, []);
  });
});

describe("the window's width", () => {
  it("the meters use the column's width, which stops growing where the bars do", async () => {
    const page = await openPage(browser, server.url);
    const measure = () =>
      page.evaluate(() => {
        const width = (selector) => document.querySelector(selector).getBoundingClientRect().width;
        return {
          bars: width(".bar-meter"),
          trace: width(".level-trace__box"),
          slider: width("input[type=range]"),
        };
      });
    for (const width of [420, 476, 1200]) {
      await page.setViewportSize({ width, height: 800 });
      await page.waitForFunction(() => new Promise((r) => requestAnimationFrame(() => r(true))));
      const m = await measure();
      // 30 bars of at most 12 px, 2 px apart, in 12 px of inner spacing and a 1 px border: a
      // wider meter would only add empty space on both sides of the bars.
      const expected = Math.min(width - 32, 444);
      assert.ok(Math.abs(m.bars - expected) < 1, `${width}: bar meter ${m.bars}, not ${expected}`);
      assert.ok(Math.abs(m.trace - (expected - 8)) < 1, `${width}: trace ${m.trace}`);
      assert.ok(m.slider <= expected, `${width}: slider ${m.slider}`);
    }
    assert.deepEqual(page.pageErrors, []);
  });
});
