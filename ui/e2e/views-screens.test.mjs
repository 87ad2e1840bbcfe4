// The live views in Chromium, mounted on their own and driven by setting the store. Each case
// keeps a screenshot under ui/test-results/views/ for a look, and checks what only a real
// renderer can tell: the arc's pixels, text placement, lit bars, running animations.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { buildViewsFixture } from "../bench/views-build.mjs";
import { UI_DIR, launchBrowser, startServer, tempDir } from "./harness.mjs";

const SHOTS = path.join(UI_DIR, "test-results", "views");
const displayLevel = (l) => Math.floor(Math.sqrt(Math.max(0, l) / 100) * 100 + 0.5);

let server;
let browser;
let fixtureUrl;
let out;

before(async () => {
  fs.mkdirSync(SHOTS, { recursive: true });
  out = tempDir("tonvela-views-");
  const page = await buildViewsFixture(out);
  server = await startServer(out);
  fixtureUrl = `${server.url}${page.slice(1)}?mode=screens`;
  browser = await launchBrowser({});
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (out) fs.rmSync(out, { recursive: true, force: true });
});

// The page's clock stands still from before the views mount until a test moves it, so whatever
// paces itself by the clock (the breathing exercise) is where the test puts it, at any speed.
// CSS transitions and animations run on the renderer's own timeline and are not held.
const PAGE_CLOCK_START = Date.UTC(2026, 0, 5, 9, 0, 0);

async function openFixture(locale = "en-US") {
  const context = await browser.newContext({
    viewport: { width: 420, height: 900 },
    locale,
  });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e));
  await page.clock.install({ time: PAGE_CLOCK_START });
  await page.clock.pauseAt(PAGE_CLOCK_START + 1000);
  await page.goto(fixtureUrl);
  await page.waitForFunction(() => window.__views !== undefined);
  return { page, context, errors };
}

/** Sets the store as a running session and feeds a voice-like history that ends at `level`. */
async function drive(page, { level, threshold, streakSeconds = 0, bestStreak = 0 }) {
  await page.evaluate(
    ({ level, threshold, streakSeconds, bestStreak }) => {
      const v = window.__views;
      v.set({ threshold, isActive: true, streakSeconds, bestStreak, sessionSeconds: 754 });
      v.feed([...v.voice(100), ...Array(20).fill(level)]);
    },
    { level, threshold, streakSeconds, bestStreak },
  );
  // While monitoring, views redraw at most once per view period (about 33 ms) and the page's
  // clock stands still here: let a period pass and give one more frame of the same level.
  await page.clock.runFor(50);
  await page.evaluate((level) => window.__views.feed([level]), level);
  // The arc eases over 80 ms in its own redraws, timed by the page's clock: move past the end.
  await page.clock.runFor(100);
  // No meter may move by a CSS transition: it would repaint every display frame between the
  // paced redraws. Reading the animations makes the page start any just triggered.
  await page.waitForFunction(() =>
    ["#main-row", "#bar-meter", "#trace"]
      .flatMap((id) => document.querySelector(id).getAnimations({ subtree: true }))
      .every((a) => !(a instanceof CSSTransition)),
  );
}

async function shoot(page, name, selector = "#column") {
  await page
    .locator(selector)
    .screenshot({ path: path.join(SHOTS, `${name}.png`), animations: "disabled" });
}

describe("live views in Chromium", () => {
  test("gauge, bar meter and trace across levels and thresholds", async () => {
    const { page, context, errors } = await openFixture();
    const cases = [
      { level: 0, threshold: 70 },
      { level: 1, threshold: 70 },
      { level: 25, threshold: 70, streakSeconds: 45, bestStreak: 45 },
      { level: 55, threshold: 70, streakSeconds: 65, bestStreak: 130 },
      { level: 85, threshold: 70 },
      { level: 60, threshold: 100 },
      { level: 30, threshold: 10 },
    ];
    for (const c of cases) {
      await drive(page, c);
      await shoot(page, `meters-level${c.level}-limit${c.threshold}`);
      const end = 135 + (displayLevel(c.level) / 100) * 270;
      const seen = await page.evaluate((end) => {
        // Alpha of the canvas on the arc's middle line at a gauge angle; the canvas reaches 4 px
        // past the gauge's square.
        const canvas = document.querySelector(".level-gauge__canvas");
        const scale = canvas.width / canvas.getBoundingClientRect().width;
        const alphaAt = (deg) => {
          const rad = ((deg - 90) * Math.PI) / 180;
          const x = Math.round((4 + 110 + 90 * Math.cos(rad)) * scale);
          const y = Math.round((4 + 110 + 90 * Math.sin(rad)) * scale);
          return canvas.getContext("2d").getImageData(x, y, 1, 1).data[3];
        };
        const label = document.querySelector(".level-gauge__limit").getBBox();
        return {
          number: document.querySelector(".level-gauge__number").textContent,
          // Just inside the arc's end, and 20° (31 px) past it, beyond the round cap's glow.
          inside: alphaAt(Math.max(136, end - 2)),
          past: end + 20 <= 405 ? alphaAt(end + 20) : null,
          label: { x: label.x + label.width / 2, y: label.y + label.height / 2 },
          bars: (() => {
            // One row of the bars' canvas, 3 px above their foot (the card's inside less 8 px):
            // a lit bar is opaque, an unlit one a faint 30 %, and glows are fainter still.
            const bars = document.querySelector(".bar-meter__canvas");
            const k = bars.width / bars.getBoundingClientRect().width;
            const { data, width } = bars
              .getContext("2d")
              .getImageData(0, 0, bars.width, bars.height);
            const alpha = (x, y) => data[(y * width + x) * 4 + 3];
            const foot = Math.round((bars.getBoundingClientRect().height - 8) * k);
            const runs = (test) => {
              const found = [];
              for (let x = 0, start = -1; x <= width; x++) {
                const on = x < width && test(alpha(x, foot - 3));
                if (on && start < 0) start = x;
                if (!on && start >= 0) (found.push([start, x]), (start = -1));
              }
              return found;
            };
            const height = ([a, b]) => {
              const x = Math.floor((a + b) / 2);
              let y = foot - 1;
              while (y > 0 && alpha(x, y - 1) > 0) y--;
              return (foot - y) / k;
            };
            return {
              lit: runs((a) => a === 255).length,
              // Every bar with its width and height, told apart by the gaps between them;
              // only while none is lit, as glows fill the gaps beside lit bars.
              all: runs((a) => a > 0).map((r) => ({ width: (r[1] - r[0]) / k, height: height(r) })),
            };
          })(),
          trace: document.querySelector(".level-trace__box").getBoundingClientRect().height,
          streak: document.querySelector(".level-gauge__streak")?.textContent ?? null,
        };
      }, end);
      assert.equal(seen.number, String(c.level));
      // The track alone is drawn at 12 % (alpha about 31); the level arc is opaque.
      if (c.level === 0) assert.ok(seen.inside < 80, `no arc at level 0: alpha ${seen.inside}`);
      else assert.ok(seen.inside > 200, `arc up to ${end}°: alpha ${seen.inside}`);
      if (seen.past !== null) assert.ok(seen.past < 80, `no arc past ${end}°: ${seen.past}`);
      assert.equal(seen.bars.lit, Math.floor((displayLevel(c.level) * 30) / 100));
      if (c.level === 0) {
        const all = seen.bars.all;
        assert.equal(all.length, 30);
        for (const b of all) assert.ok(b.width >= 4 && b.width <= 12, `bar width ${b.width}`);
        // Edges fall on whole pixels: heights within a pixel of 6 and 42.73.
        assert.ok(Math.abs(all[0].height - 6) <= 1, `first bar ${all[0].height}`);
        assert.ok(Math.abs(all[29].height - 42.73) <= 1, `last bar ${all[29].height}`);
      }
      assert.equal(seen.trace, 80);
      const streakText = c.streakSeconds
        ? c.streakSeconds < 60
          ? `${c.streakSeconds}s`
          : "1:05"
        : null;
      assert.equal(seen.streak, streakText);
      if (c.threshold === 70) {
        // The label is centred on the point at radius 107 on the limit's angle.
        assert.ok(Math.abs(seen.label.x - 113.36) < 1, `label x ${seen.label.x}`);
        assert.ok(Math.abs(seen.label.y - 3.05) < 1.5, `label y ${seen.label.y}`);
      }
    }
    assert.deepEqual(errors, []);
    await context.close();
  });

  test("shake and pulse run, and stop when the user asks for reduced motion", async () => {
    const { page, context } = await openFixture();
    // The gauge moves in its own redraws, paced by the page's clock: step the clock through a
    // few view periods and collect the transforms shown. No CSS animation may run: one would
    // repaint the gauge on every display frame.
    const motion = async () => {
      const seen = new Set();
      for (let i = 0; i < 8; i++) {
        await page.clock.runFor(40);
        seen.add(
          await page.evaluate(() => document.querySelector(".level-gauge__svg").style.transform),
        );
      }
      const animations = await page.evaluate(
        () => document.querySelector(".level-gauge").getAnimations().length,
      );
      assert.equal(animations, 0);
      return [...seen];
    };
    await drive(page, { level: 95, threshold: 70 });
    const shake = await motion();
    assert.ok(shake.length > 3, JSON.stringify(shake));
    for (const t of shake) {
      const px = Number(/^translateX\((-?[\d.]+)px\)$/.exec(t)?.[1]);
      assert.ok(Math.abs(px) <= 4, t);
    }
    await drive(page, { level: 45, threshold: 70 });
    const pulse = await motion();
    assert.ok(pulse.length > 3, JSON.stringify(pulse));
    for (const t of pulse) {
      const scale = Number(/^scale\(([\d.]+)\)$/.exec(t)?.[1]);
      assert.ok(scale >= 1 && scale <= 1.02, t);
    }
    await page.emulateMedia({ reducedMotion: "reduce" });
    await drive(page, { level: 95, threshold: 70 });
    assert.deepEqual(await motion(), [""]);
    // The alert colour still tells the zone.
    const fill = await page.evaluate(() =>
      document.querySelector(".level-gauge__number").getAttribute("fill"),
    );
    assert.equal(fill, "#ff1744");
    await shoot(page, "meters-reduced-motion-too-loud", "#main-row");
    await context.close();
  });

  test("Spanish web view: texts from the Spanish table", async () => {
    const { page, context } = await openFixture("es-MX");
    await drive(page, { level: 90, threshold: 70, streakSeconds: 0, bestStreak: 30 });
    const texts = await page.evaluate(() => ({
      zone: document.querySelector(".level-gauge__zone").textContent,
      limit: document.querySelector(".level-gauge__limit").textContent,
      slider: document.querySelector(".threshold-slider__label").textContent,
      phase: document.querySelector(".breathing__phase").textContent,
      best: document.querySelectorAll(".stats-strip__label")[3].textContent,
    }));
    assert.deepEqual(texts, {
      zone: "MUY ALTO",
      limit: "LÍMITE",
      slider: "Límite: 70",
      phase: "Inhala",
      best: "Mejor Racha",
    });
    await shoot(page, "all-views-es");
    await context.close();
  });

  test("wellness views and the slider", async () => {
    const { page, context } = await openFixture();
    await drive(page, { level: 40, threshold: 55 });
    // The clock stands still while the page draws the moment it was moved to.
    const phaseShows = async (text) => {
      const phase = page.locator(".breathing__phase");
      try {
        await phase.filter({ hasText: new RegExp(`^${text}$`) }).waitFor({ timeout: 10_000 });
      } catch {
        assert.equal(await phase.textContent(), text);
      }
    };
    await page.clock.runFor(2000); // half way through breathing in
    await phaseShows("Breathe in");
    await shoot(page, "breathing-inhale", "#breathing");
    await page.clock.runFor(4000); // half way through breathing out
    await phaseShows("Breathe out");
    await shoot(page, "breathing-exhale", "#breathing");
    await shoot(page, "vocal-rest", "#vocal-rest");
    await page.locator(".threshold-slider__range").hover();
    await shoot(page, "slider-hover", "#slider");
    await page.locator(".threshold-slider__range").focus();
    await page.keyboard.press("ArrowLeft");
    assert.equal(await page.locator(".threshold-slider__label").textContent(), "Limit: 54");
    await shoot(page, "slider-focus", "#slider");
    await shoot(page, "all-views-en");
    await context.close();
  });
});
