// What a screen reader and a keyboard meet, in Chromium: axe's WCAG 2.1 A and AA rules on every
// state of every view, the live level and the announcements, and a walk through every action
// with keys alone.

import assert from "node:assert/strict";
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { buildViewsFixture } from "../bench/views-build.mjs";
import {
  ensureDist,
  launchBrowser,
  openPage,
  sine,
  startServer,
  tempDir,
  writeWav,
} from "./harness.mjs";

const AXE = createRequire(import.meta.url).resolve("axe-core/axe.min.js");

// Findings let through, each with its reason. Nothing else may fail.
const EXCEPTIONS = [
  {
    rule: "color-contrast",
    target: ".main-view__timer",
    state: "paused",
    reason:
      "the paused session clock blinks by fading to 30 % and back once a second, which is how " +
      "it shows the pause; at rest it reads 6.4:1, and the pause is also said by the Resume button",
  },
];

let server;
let browser;
const dir = tempDir();

before(async () => {
  server = await startServer(await ensureDist());
  browser = await launchBrowser({
    // A steady tone loud enough for the too-loud zone at the default limit, long enough not to
    // loop while a test listens.
    wav: writeWav(path.join(dir, "tone.wav"), 48000, [sine(1000, 0.9, 60)]),
  });
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const HOST = {
  get_config: null,
  save_config: null,
  set_always_on_top: null,
  set_mini_mode: null,
  "updater.check": { available: true, version: "9.9.9" },
  "downloads.save_text": null,
};

/** axe's A and AA findings on the page as it is now, exceptions removed. */
async function violations(page, state) {
  // Entrances fade in: their colours are judged where they come to rest.
  await page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((a) => a.effect?.getComputedTiming().iterations !== Infinity)
        .map((a) => a.finished.catch(() => {})),
    ),
  );
  if (!(await page.evaluate(() => "axe" in window))) await page.addScriptTag({ path: AXE });
  const found = await page.evaluate(async () => {
    const r = await window.axe.run(document, {
      runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"] },
      resultTypes: ["violations"],
    });
    return r.violations.map((v) => ({
      id: v.id,
      nodes: v.nodes.map((n) => ({ target: n.target.join(" "), summary: n.failureSummary })),
    }));
  });
  const excepted = (id, node) =>
    EXCEPTIONS.some((e) => e.rule === id && e.state === state && node.target === e.target);
  return found
    .map((v) => ({
      id: v.id,
      nodes: v.nodes.filter((n) => !excepted(v.id, n)).map((n) => `${n.target}: ${n.summary}`),
    }))
    .filter((v) => v.nodes.length > 0);
}

async function expectClean(page, state) {
  const found = await violations(page, state);
  assert.deepEqual(found, [], `${state}:\n${JSON.stringify(found, null, 2)}`);
}

const button = (page, name) => page.getByRole("button", { name, exact: true });

describe("axe on every view state", () => {
  it("the wizard's five screens", async () => {
    const page = await openPage(browser, server.url, { host: HOST, wizard: true });
    await button(page, "Next").waitFor();
    await expectClean(page, "wizard intro");
    await button(page, "Next").click();
    await page.locator('[data-step="how"]').waitFor();
    await expectClean(page, "wizard how");
    await button(page, "Next").click();
    await page.locator('[data-step="breathe"]').waitFor();
    await expectClean(page, "wizard breathe");
    await button(page, "Skip").click();
    await page.getByRole("meter").waitFor();
    await expectClean(page, "wizard listening");
    await page.locator('[data-step="result"]').waitFor({ timeout: 30000 });
    await expectClean(page, "wizard result");
    assert.deepEqual(page.pageErrors, []);
  });

  it("the main view idle, warming up, running on every zone background, paused, and its panels", async () => {
    const page = await openPage(browser, server.url, { host: HOST });
    await page.getByText("Update v9.9.9 available").waitFor();
    await expectClean(page, "main idle with update banner");
    await button(page, "Start").click();
    await page.getByTestId("warmup").waitFor();
    await expectClean(page, "warm-up");
    await button(page, "Start").click();
    await button(page, "Stop").waitFor();
    await page.waitForFunction(() => document.querySelector(".main-view").style.background);
    await expectClean(page, "running");
    // Every zone's background under the running view's texts: the tone holds one zone, so the
    // others' fills are put in its place for the check.
    for (const bg of ["#0a1f12", "#071a1f", "#0f1f04", "#1f1400", "#1f0007"]) {
      await page.evaluate((bg) => {
        document.querySelector(".main-view").style.background = bg;
      }, bg);
      await expectClean(page, `running on ${bg}`);
    }
    // Only a session with a counted second has a summary; the checks above can take less.
    await page.getByTestId("session-timer").filter({ hasNotText: "00:00" }).waitFor();
    await button(page, "Pause").click();
    await button(page, "Resume").waitFor();
    await expectClean(page, "paused");
    await button(page, "Stop").click();
    await page.getByTestId("summary-score").waitFor();
    await expectClean(page, "summary");
    await button(page, "Done").click();
    // The history draws from two sessions on.
    await button(page, "Start").click();
    await button(page, "Start").click();
    await page.getByTestId("session-timer").filter({ hasNotText: "00:00" }).waitFor();
    await button(page, "Stop").click();
    await button(page, "Done").click();
    await page.getByTestId("history-panel").waitFor();
    await expectClean(page, "idle with history");
    await button(page, "Settings").click();
    await page.getByRole("dialog", { name: "Settings" }).waitFor();
    await expectClean(page, "settings");
    await button(page, "Close").click();
    await button(page, "Privacy").click();
    await page.getByRole("dialog", { name: "Privacy Policy" }).waitFor();
    await expectClean(page, "privacy");
    await button(page, "Close").click();
    assert.deepEqual(page.pageErrors, []);
  });

  it("the mini bar idle and running", async () => {
    const page = await openPage(browser, server.url, { host: HOST });
    await button(page, "Mini Mode").click();
    await page.getByTestId("mini-bar").waitFor();
    await expectClean(page, "mini idle");
    await button(page, "Start").click();
    await button(page, "Pause").waitFor();
    await expectClean(page, "mini running");
    assert.deepEqual(page.pageErrors, []);
  });

  it("the breathing exercise, the vocal-rest reminder, the cooldown and the crash screen", async () => {
    // These need a session of twenty minutes or a failing view: they are shown on their own.
    const out = tempDir("tonvela-a11y-views-");
    try {
      const views = await startServer(out);
      try {
        const fixture = `${views.url}${(await buildViewsFixture(out)).slice(1)}`;
        const context = await browser.newContext({ viewport: { width: 420, height: 900 } });
        const page = await context.newPage();
        await page.goto(`${fixture}?mode=screens`);
        await page.waitForFunction(() => window.__views !== undefined);
        await page.evaluate(() =>
          window.__views.set({ isActive: true, isCoolingDown: true, streakSeconds: 42 }),
        );
        await page.getByRole("button", { name: "Got it" }).waitFor();
        await expectClean(page, "breathing, vocal rest, meters");
        await page.goto(`${fixture}?mode=crash`);
        await page.getByText("Something went wrong").waitFor();
        await expectClean(page, "crash screen");
        await context.close();
      } finally {
        await views.close();
      }
    } finally {
      fs.rmSync(out, { recursive: true, force: true });
    }
  });
});

// ---- Keys alone ---------------------------------------------------------------------------

const RING = "rgb(0, 188, 212)";

/** Where the focus is: its box in the page (scrolled content included) and whether it rings. */
function focusState(page) {
  return page.evaluate((ring) => {
    const el = document.activeElement;
    const r = el.getBoundingClientRect();
    const scroller = el.closest(".main-view, .overlay-card");
    const dy = scroller ? scroller.scrollTop : 0;
    const cs = getComputedStyle(el);
    // The range control rings its thumb, which styles of the element itself cannot show.
    const ringed = cs.boxShadow.includes(ring) || el.matches("input[type=range]");
    return {
      label: el.getAttribute("aria-label") ?? el.textContent.trim().slice(0, 40),
      top: r.top + dy,
      bottom: r.bottom + dy,
      left: r.left,
      right: r.right,
      ringed,
      body: el === document.body,
    };
  }, RING);
}

/** Presses `key` until `target` has the focus; every stop on the way must show the ring. */
async function tabTo(page, target, key = "Tab") {
  for (let i = 0; i < 40; i++) {
    await page.keyboard.press(key);
    const f = await focusState(page);
    if (!f.body) assert.ok(f.ringed, `no focus ring on ${f.label}`);
    if (await target.evaluate((el) => el === document.activeElement)) return;
  }
  throw new Error(`${key} never reached ${await target.evaluate((el) => el.outerHTML)}`);
}

describe("keys alone", () => {
  /** One round of Tab through the main view: every action, in visual order, each ringed. */
  async function tabRound(page) {
    const stops = [];
    for (let i = 0; i < 40; i++) {
      await page.keyboard.press("Tab");
      const f = await focusState(page);
      if (stops.length > 0 && f.label === stops[0].label && f.top === stops[0].top) break;
      if (!f.body) stops.push(f);
    }
    const labels = stops.map((s) => s.label);
    for (const name of ["Update", "Start", "Mini Mode", "Export CSV", "Settings", "Privacy"])
      assert.ok(labels.includes(name), `${name} is not in ${labels}`);
    for (const s of stops) assert.ok(s.ringed, `no focus ring on ${s.label}`);
    for (let i = 1; i < stops.length; i++) {
      const [a, b] = [stops[i - 1], stops[i]];
      const sameRow = b.top < a.bottom && a.top < b.bottom;
      const after = sameRow ? b.left >= a.right - 1 : b.top >= a.bottom - 1;
      assert.ok(after, `${b.label} comes after ${a.label} but stands before it`);
    }
  }

  it("start, pause, stop, the panels, the limit, export and mini mode", async () => {
    const page = await openPage(browser, server.url, { host: HOST, wizard: true });
    await button(page, "Next").waitFor();
    await tabTo(page, button(page, "Skip Setup"));
    await page.keyboard.press("Enter");
    await page.getByText("Update v9.9.9 available").waitFor();
    await tabRound(page);

    // Start opens the warm-up; its Start, pressed with Space, begins monitoring.
    await tabTo(page, button(page, "Start"));
    await page.keyboard.press("Enter");
    await page.getByTestId("warmup").waitFor();
    await tabTo(page, button(page, "Start"));
    await page.keyboard.press(" ");
    await button(page, "Stop").waitFor();
    await page.waitForFunction(() => document.querySelector(".main-view").style.background);
    // On the zone's background the ring still shows (tabTo checks every stop).
    await tabTo(page, button(page, "Pause"), "Shift+Tab");
    await page.keyboard.press(" ");
    // Space pressed the focused button: paused, not stopped.
    await button(page, "Resume").waitFor();
    assert.equal(await button(page, "Stop").count(), 1);
    await page.keyboard.press("Enter");
    await button(page, "Pause").waitFor();
    await page.getByTestId("session-timer").filter({ hasNotText: "00:00" }).waitFor();
    await tabTo(page, button(page, "Stop"));
    await page.keyboard.press("Enter");

    // The summary takes the focus; Done closes it.
    await page.getByTestId("summary-score").waitFor();
    await tabTo(page, button(page, "Done"));
    await page.keyboard.press("Enter");
    await page.getByTestId("summary-score").waitFor({ state: "detached" });

    // The limit, by arrow keys on the slider.
    await tabTo(page, page.getByRole("slider"));
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowLeft");
    await page.getByText("Limit: 68", { exact: true }).waitFor();

    await tabTo(page, button(page, "Export CSV"));
    await page.keyboard.press("Enter");
    await page.waitForFunction(() =>
      window.__hostCalls.some((c) => c.cmd === "downloads.save_text"),
    );

    for (const [link, dialog] of [
      ["Settings", "Settings"],
      ["Privacy", "Privacy Policy"],
    ]) {
      await tabTo(page, button(page, link));
      await page.keyboard.press("Enter");
      await page.getByRole("dialog", { name: dialog }).waitFor();
      await tabTo(page, button(page, "Close"));
      await page.keyboard.press("Enter");
      await page.getByRole("dialog").waitFor({ state: "detached" });
    }

    // Mini mode by its button, back by the bar's own button; then Escape both ways.
    await tabTo(page, button(page, "Mini Mode"));
    await page.keyboard.press("Enter");
    await page.getByTestId("mini-bar").waitFor();
    await tabTo(page, page.getByRole("button", { name: /^Leave mini mode/ }));
    await page.keyboard.press("Enter");
    await button(page, "Mini Mode").waitFor();
    await page.keyboard.press("Escape");
    await page.getByTestId("mini-bar").waitFor();
    await page.keyboard.press("Escape");
    await button(page, "Mini Mode").waitFor();
    assert.deepEqual(page.pageErrors, []);
  });

  it("after a mouse click Space keeps its meaning for the whole window", async () => {
    const page = await openPage(browser, server.url, { host: HOST });
    await button(page, "Start").click();
    await button(page, "Start").click();
    await page.getByTestId("session-timer").filter({ hasNotText: "00:00" }).waitFor();
    await button(page, "Pause").click();
    // The button under the mouse is now Resume and has the focus, without a ring.
    await button(page, "Resume").waitFor();
    await page.keyboard.press(" ");
    await page.getByTestId("summary-score").waitFor();
    assert.equal(await button(page, "Resume").count(), 0);
  });
});
