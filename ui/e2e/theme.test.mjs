// The theme as Chromium draws it. Fonts: on a machine with only DejaVu and on one that also has
// Ghostscript's URW fonts (which map "Courier New" to a typewriter face), every monospace text
// of the main view, the gauge and the stats strip is drawn in the bundled Fira Code, from the
// first frame. The machine's fonts are never touched: each browser gets its own fontconfig file.
// Screenshots of both machines, side by side, go to ui/test-results/theme/.
// The breathing disc: its gradient ends at the disc's edge.

import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { chromium } from "playwright-core";
import { buildViewsFixture } from "../bench/views-build.mjs";
import {
  CHROMIUM,
  CHROMIUM_FLAGS,
  UI_DIR,
  ensureDist,
  launchBrowser,
  skipSetup,
  startServer,
  tempDir,
} from "./harness.mjs";
import { privateFontSets } from "./privateFonts.mjs";

const SHOTS = path.join(UI_DIR, "test-results", "theme");
const SHOT_NAMES = ["main-view", "gauge-90", "stats-strip"];

let dir;
let sets;
let pageServer;
let fixtureServer;
let fixtureUrl;

before(async () => {
  fs.rmSync(SHOTS, { recursive: true, force: true });
  fs.mkdirSync(SHOTS, { recursive: true });
  dir = tempDir("tonvela-theme-");
  sets = await privateFontSets(path.join(dir, "fonts"));
  pageServer = await startServer(await ensureDist());
  const fixtureOut = path.join(dir, "fixture");
  const fixturePage = await buildViewsFixture(fixtureOut);
  fixtureServer = await startServer(fixtureOut);
  fixtureUrl = `${fixtureServer.url}${fixturePage.slice(1)}?mode=screens`;
});

after(async () => {
  await pageServer?.close();
  await fixtureServer?.close();
  if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

function launchWithFonts(set) {
  return chromium.launch({
    executablePath: CHROMIUM,
    args: CHROMIUM_FLAGS,
    env: { ...process.env, ...set.env },
  });
}

// Runs before the page's scripts: notes the state of the bundled faces at the moment the app
// root gets its first content, which is before that content is first painted.
function firstContentProbe() {
  new MutationObserver((_, observer) => {
    if (!document.getElementById("root")?.firstChild) return;
    observer.disconnect();
    window.__facesAtFirstContent = [...document.fonts]
      .filter((f) => f.family.replace(/"/g, "") === "Fira Code")
      .map((f) => `${f.weight} ${f.status}`)
      .sort();
  }).observe(document, { childList: true, subtree: true });
}

// What the machine's own fonts give: the theme's stack without the bundled face, and the URW
// typewriter face asked for by name.
const PROBES = ['"SF Mono", "Cascadia Code", "Courier New", monospace', '"Nimbus Mono PS", serif'];

/**
 * The faces the renderer actually used for every element under `scope` that holds text of its
 * own in the theme's mono stack, read from Chromium's layout (not from the style); and the faces
 * of the probes above.
 */
async function drawnFaces(page, scope) {
  const texts = await page.evaluate(
    ({ scope, PROBES }) => {
      const found = [];
      for (const el of document.querySelectorAll(`${scope} *`)) {
        // A drop-down's options are not laid out as text; the control draws the chosen one
        // inside itself, where no node of the page holds it.
        if (el.tagName === "OPTION") continue;
        const text = [...el.childNodes]
          .filter((n) => n.nodeType === Node.TEXT_NODE)
          .map((n) => n.textContent)
          .join("")
          .trim();
        // The mono stack, less the families this machine lacks; the bundled face is always in it.
        if (text === "" || !getComputedStyle(el).fontFamily.includes('"Fira Code"')) continue;
        el.setAttribute("data-face-probe", String(found.length));
        found.push({ text, weight: getComputedStyle(el).fontWeight });
      }
      for (const [i, family] of PROBES.entries()) {
        const probe = document.createElement("span");
        probe.textContent = "Limit 0123";
        probe.style.fontFamily = family;
        probe.setAttribute("data-machine-probe", String(i));
        document.body.append(probe);
      }
      return found;
    },
    { scope, PROBES },
  );
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("DOM.enable");
  await cdp.send("CSS.enable");
  const { root } = await cdp.send("DOM.getDocument", { depth: -1 });
  const facesOf = async (selector) => {
    const { nodeId } = await cdp.send("DOM.querySelector", { nodeId: root.nodeId, selector });
    const { fonts } = await cdp.send("CSS.getPlatformFontsForNode", { nodeId });
    // The bundled files name themselves "Fira Code Light …"; their PostScript names carry the
    // weight (FiraCodeLight-Regular, -SemiBold, -Bold).
    return fonts.map((f) => (f.isCustomFont ? `bundled ${f.postScriptName}` : f.familyName));
  };
  const elements = [];
  for (let i = 0; i < texts.length; i++)
    elements.push({ ...texts[i], faces: await facesOf(`[data-face-probe="${i}"]`) });
  const machine = [];
  for (let i = 0; i < PROBES.length; i++)
    machine.push((await facesOf(`[data-machine-probe="${i}"]`)).join());
  await page.evaluate(() => {
    for (const el of document.querySelectorAll("[data-machine-probe]")) el.remove();
    for (const el of document.querySelectorAll("[data-face-probe]"))
      el.removeAttribute("data-face-probe");
  });
  await cdp.detach();
  return { elements, machine };
}

const WEIGHT_NAMES = { 400: "Regular", 600: "SemiBold", 700: "Bold" };

/** Every mono text in the bundled file of its own weight; `mustInclude` texts among them. */
function assertAllBundled({ elements }, mustInclude) {
  const texts = elements.map((e) => e.text);
  for (const text of mustInclude) assert.ok(texts.includes(text), `${text} in ${texts}`);
  for (const e of elements) {
    const expected = `bundled FiraCodeLight-${WEIGHT_NAMES[e.weight] ?? e.weight}`;
    assert.deepEqual(e.faces, [expected], `faces of "${e.text}" (weight ${e.weight})`);
  }
}

// Key, label, and the faces of the probes on that machine. Chromium itself does not take
// fontconfig's "Courier New" substitute (the web view of the program does), so the stack
// without the bundled face gives DejaVu Sans Mono on both.
const MACHINES = [
  ["dejavu", "only DejaVu", ["DejaVu Sans Mono", "DejaVu Serif"]],
  ["urw", "DejaVu and the URW fonts", ["DejaVu Sans Mono", "Nimbus Mono PS"]],
];

describe("the bundled monospace face", () => {
  for (const [key, label, machineFaces] of MACHINES) {
    test(`${label}: every mono text is Fira Code, from the first frame`, async (t) => {
      const set = sets[key];
      if (set.skip) {
        t.skip(set.skip);
        return;
      }
      const browser = await launchWithFonts(set);
      try {
        const context = await browser.newContext({ viewport: { width: 420, height: 620 } });
        await context.addInitScript(firstContentProbe);
        const page = await context.newPage();
        await page.goto(pageServer.url);
        await skipSetup(page);
        await page.locator("h1").waitFor();
        assert.deepEqual(await page.evaluate(() => window.__facesAtFirstContent), [
          "400 loaded",
          "600 loaded",
          "700 loaded",
        ]);
        const main = await drawnFaces(page, "main");
        // The machine is the one this case claims.
        assert.deepEqual(main.machine, machineFaces);
        assertAllBundled(main, ["Tonvela", "0", "Limit: 70", "00:00"]);
        await page.screenshot({ path: path.join(SHOTS, `main-view-${key}.png`) });

        const fixture = await context.newPage();
        await fixture.goto(fixtureUrl);
        await fixture.waitForFunction(() => window.__views !== undefined);
        await fixture.evaluate(() => {
          const v = window.__views;
          v.set({ threshold: 70, isActive: true, sessionSeconds: 754, streakSeconds: 65 });
          v.feed([...v.voice(100), ...Array(40).fill(90)]);
        });
        // Views redraw at most once per view period: feed until the number shows the level.
        await fixture.waitForFunction(() => {
          window.__views.feed([90]);
          return document.querySelector(".level-gauge__number")?.textContent === "90";
        });
        await fixture.waitForFunction(() =>
          document
            .querySelector("#main-row")
            .getAnimations({ subtree: true })
            .every((a) => !(a instanceof CSSTransition)),
        );
        await fixture.evaluate(() => document.fonts.ready);
        const row = await drawnFaces(fixture, "#main-row");
        assertAllBundled(row, ["90", "12:34", "01:05"]);
        await fixture
          .locator(".level-gauge")
          .screenshot({ path: path.join(SHOTS, `gauge-90-${key}.png`), animations: "disabled" });
        await fixture
          .locator(".stats-strip")
          .screenshot({ path: path.join(SHOTS, `stats-strip-${key}.png`), animations: "disabled" });
        await context.close();
      } finally {
        await browser.close();
      }
    });
  }

  after(async () => {
    const have = (name) =>
      MACHINES.every(([key]) => fs.existsSync(path.join(SHOTS, `${name}-${key}.png`)));
    const names = SHOT_NAMES.filter(have);
    if (names.length === 0) return;
    const browser = await launchBrowser({});
    try {
      const page = await browser.newPage();
      for (const name of names) {
        const cells = MACHINES.map(([key, label]) => {
          const png = fs.readFileSync(path.join(SHOTS, `${name}-${key}.png`)).toString("base64");
          return `<figure><img src="data:image/png;base64,${png}"><figcaption>${label}</figcaption></figure>`;
        }).join("");
        await page.setContent(
          `<body style="margin:0;background:#222;color:#ddd;font:13px sans-serif">
             <div id="pair" style="display:inline-flex;gap:16px;padding:12px">${cells}</div>
           </body>`,
        );
        await page
          .locator("#pair")
          .screenshot({ path: path.join(SHOTS, `${name}-side-by-side.png`) });
      }
    } finally {
      await browser.close();
    }
  });
});

describe("the breathing disc", () => {
  test("its gradient runs from #00bcd480 at the centre to #00bcd414 at the edge", async () => {
    const browser = await launchBrowser({});
    try {
      const context = await browser.newContext({ viewport: { width: 420, height: 900 } });
      const page = await context.newPage();
      // The exercise paces itself by the clock: hold it where the disc is at full size.
      const start = Date.UTC(2026, 0, 5, 9, 0, 0);
      await page.clock.install({ time: start });
      await page.clock.pauseAt(start + 1000);
      await page.goto(fixtureUrl);
      // The page's own timers stand still, and with them waitForFunction's polling.
      const until = async (what, condition) => {
        const deadline = Date.now() + 15_000;
        while (!(await page.evaluate(condition))) {
          assert.ok(Date.now() < deadline, `timed out waiting for ${what}`);
          await new Promise((r) => setTimeout(r, 20));
        }
      };
      await until("the disc", () => document.querySelector(".breathing__disc") !== null);
      // Breathing in ends at 4 s; the last frame before it draws the disc at 99.9 % of its size.
      await page.clock.runFor(4000);
      await until("the disc at full size", () => {
        const disc = document.querySelector(".breathing__disc");
        return disc.getAnimations().length === 0 && disc.getBoundingClientRect().width > 35.9;
      });
      const rect = await page.evaluate(() => {
        const r = document.querySelector(".breathing__disc").getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height };
      });
      const clip = {
        x: Math.floor(rect.x),
        y: Math.floor(rect.y),
        width: Math.ceil(rect.width) + 1,
        height: Math.ceil(rect.height) + 1,
      };
      const withDisc = await page.screenshot({ clip });
      await page.evaluate(() => {
        document.querySelector(".breathing__disc").style.visibility = "hidden";
      });
      const behind = await page.screenshot({ clip });

      // The disc's opacity at pixel centres along its middle row, from how far each pixel moved
      // from the background towards the disc's colour (green and blue: 188 and 212).
      const radius = rect.width / 2;
      const cx = rect.x + radius;
      const cy = rect.y + radius;
      const row = Math.floor(cy);
      const samples = await page.evaluate(
        async ({ a, b, clip, row }) => {
          const pixels = async (b64) => {
            const bitmap = await createImageBitmap(
              await (await fetch(`data:image/png;base64,${b64}`)).blob(),
            );
            const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
            const ctx = canvas.getContext("2d");
            ctx.drawImage(bitmap, 0, 0);
            return ctx.getImageData(0, 0, bitmap.width, bitmap.height);
          };
          const [on, off] = [await pixels(a), await pixels(b)];
          const out = [];
          for (let x = clip.x; x < clip.x + clip.width; x++) {
            const i = ((row - clip.y) * clip.width + (x - clip.x)) * 4;
            const alpha = (c, colour) =>
              (on.data[i + c] - off.data[i + c]) / (colour - off.data[i + c]);
            out.push({ x, alpha: (alpha(1, 188) + alpha(2, 212)) / 2 });
          }
          return out;
        },
        { a: withDisc.toString("base64"), b: behind.toString("base64"), clip, row },
      );

      const centre = 0x80 / 255;
      const edge = 0x14 / 255;
      let checked = 0;
      for (const { x, alpha } of samples) {
        const r = Math.hypot(x + 0.5 - cx, row + 0.5 - cy);
        // The outermost pixel is partly outside the rounded edge.
        if (r > radius - 1.5) continue;
        const expected = centre + (edge - centre) * (r / radius);
        assert.ok(
          Math.abs(alpha - expected) < 0.02,
          `opacity ${alpha.toFixed(3)} at ${r.toFixed(1)} px, expected ${expected.toFixed(3)}`,
        );
        checked++;
      }
      assert.ok(checked >= 30, `${checked} pixels checked`);
      await context.close();
    } finally {
      await browser.close();
    }
  });
});
