// The live level end to end in Chromium: fake microphone (a WAV made here) → capture →
// analyser → level → smoother → store → the visible readout, driven through the page's buttons.

import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { predictSineLevel } from "./analyserModel.mjs";
import {
  ensureDist,
  launchBrowser,
  openPage,
  silence,
  sine,
  startServer,
  tempDir,
  writeWav,
} from "./harness.mjs";

let server;
const dir = tempDir();

before(async () => {
  server = await startServer(await ensureDist());
});
after(async () => {
  await server?.close();
});

const readout = (page) => page.getByTestId("live-level");
const button = (page, name) => page.getByRole("button", { name, exact: true });

async function start(page) {
  await button(page, "Start").click();
  await button(page, "Stop").waitFor();
}

/** The visible level sampled in the page every 50 ms for `ms`. */
function sampleLevels(page, ms) {
  return page.evaluate(
    (ms) =>
      new Promise((resolve) => {
        const el = document.querySelector('[data-testid="live-level"]');
        const out = [];
        const id = setInterval(() => out.push(Number(el.textContent)), 50);
        setTimeout(() => {
          clearInterval(id);
          resolve(out);
        }, ms);
      }),
    ms,
  );
}

function mode(values) {
  const counts = new Map();
  for (const v of values) counts.set(v, (counts.get(v) ?? 0) + 1);
  return [...counts].sort((a, b) => b[1] - a[1])[0][0];
}

/** Runs `fn` with a browser whose fake microphone plays `segments` in a loop. */
async function withMic(name, segments, fn) {
  const wav = writeWav(path.join(dir, `${name}.wav`), 48000, segments);
  const browser = await launchBrowser({ wav });
  try {
    await fn(browser);
  } finally {
    await browser.close();
  }
}

describe("live level from a fake microphone", () => {
  for (const amplitude of [0.02, 0.25]) {
    it(`a steady 1 kHz sine at amplitude ${amplitude} reads the level the analyser model predicts`, async () => {
      // Longer than the measurement: Chromium's fake capture clicks where the file loops.
      await withMic(`sine-${amplitude}`, [sine(1000, amplitude, 10)], async (browser) => {
        const page = await openPage(browser, server.url, { media: { raw: true } });
        await start(page);
        await page.waitForFunction(
          () => Number(document.querySelector('[data-testid="live-level"]').textContent) > 0,
        );
        await page.waitForTimeout(1000); // analyser and smoother settle within a few frames
        const levels = await sampleLevels(page, 1500);
        const rate = await page.evaluate(() => window.__media.contexts[0].sampleRate);
        const want = predictSineLevel(1000, amplitude, rate);
        const got = mode(levels);
        assert.ok(
          Math.abs(got - want.level) <= 1,
          `at ${rate} Hz: read ${got} (${levels.join(" ")}), model ${want.level}`,
        );
        // A loaded machine makes the fake capture drop a buffer now and then; the click shows
        // for a few frames. Most readings must still sit at the prediction.
        const near = levels.filter((l) => l >= want.lo - 1 && l <= want.hi + 1).length;
        assert.ok(
          near >= levels.length * 0.8,
          `levels ${levels.join(" ")}: too many outside ${want.lo - 1}…${want.hi + 1}`,
        );
        // what the page asked of the platform: audio only, gain control off, nothing else
        const asked = await page.evaluate(() => window.__media.constraints);
        assert.deepEqual(asked, [{ audio: { autoGainControl: false }, video: false }]);
        assert.deepEqual(page.pageErrors, []);
      });
    });
  }

  it("silence reads 0 in the SILENT zone", async () => {
    await withMic("silence", [silence(2)], async (browser) => {
      const page = await openPage(browser, server.url);
      await start(page);
      await page.waitForTimeout(500);
      const levels = await sampleLevels(page, 1500);
      assert.ok(levels.length > 20);
      assert.ok(
        levels.every((l) => l === 0),
        levels.join(" "),
      );
      assert.equal(await page.getByTestId("live-zone").textContent(), "SILENT");
    });
  });
});

describe("microphone lifecycle", () => {
  it("pause keeps the microphone live at level 0, resume reads again, stop releases it", async () => {
    await withMic("lifecycle", [sine(1000, 0.25, 2)], async (browser) => {
      const page = await openPage(browser, server.url, { media: { raw: true } });
      await page.evaluate(() => {
        // count the clock worker's threads: none may be left running while paused or idle
        window.__liveWorkers = 0;
        const Native = window.Worker;
        window.Worker = class extends Native {
          constructor(...a) {
            super(...a);
            window.__liveWorkers++;
          }
          terminate() {
            window.__liveWorkers--;
            super.terminate();
          }
        };
      });
      const state = () =>
        page.evaluate(() => ({
          tracks: window.__media.streams.flatMap((s) => s.getTracks().map((t) => t.readyState)),
          contexts: window.__media.contexts.map((c) => c.state),
          workers: window.__liveWorkers,
        }));
      await start(page);
      await page.waitForFunction(
        () => Number(document.querySelector('[data-testid="live-level"]').textContent) > 0,
      );
      assert.deepEqual(await state(), { tracks: ["live"], contexts: ["running"], workers: 1 });

      await button(page, "Pause").click();
      await button(page, "Resume").waitFor();
      assert.deepEqual(await sampleLevels(page, 500), new Array(10).fill(0));
      // paused renders nothing: the context is suspended, the microphone stays open
      assert.deepEqual(await state(), { tracks: ["live"], contexts: ["suspended"], workers: 0 });

      await button(page, "Resume").click();
      await page.waitForFunction(
        () => Number(document.querySelector('[data-testid="live-level"]').textContent) > 0,
      );
      assert.deepEqual(await state(), { tracks: ["live"], contexts: ["running"], workers: 1 });

      await button(page, "Stop").click();
      await button(page, "Start").waitFor();
      await page.waitForFunction(() => window.__media.contexts[0].state === "closed");
      assert.deepEqual(await state(), { tracks: ["ended"], contexts: ["closed"], workers: 0 });
      assert.equal(await readout(page).textContent(), "0");
    });
  });

  it("a refused microphone shows the access message and holds nothing", async () => {
    await withMic("denied", [silence(1)], async (browser) => {
      const page = await openPage(browser, server.url, { media: { deny: true } });
      await button(page, "Start").click();
      await page
        .getByText("Microphone access denied. Please allow mic permissions.", { exact: true })
        .waitFor();
      assert.equal(await button(page, "Start").count(), 1);
      assert.deepEqual(
        await page.evaluate(() => [window.__media.streams.length, window.__media.contexts.length]),
        [0, 0],
      );
    });
  });
});

describe("background tab", () => {
  it("keeps reading levels at frame pace when display frames starve", async () => {
    // A tab behind another one soon gets one display frame a second in Chromium while it still
    // reports itself visible; the monitor must keep the level current regardless.
    await withMic("background", [sine(1000, 0.25, 30)], async (browser) => {
      const page = await openPage(browser, server.url, { media: { raw: true } });
      await page.evaluate(() => {
        window.__reads = 0;
        window.__frames = 0;
        const read = AnalyserNode.prototype.getByteFrequencyData;
        AnalyserNode.prototype.getByteFrequencyData = function (b) {
          window.__reads++;
          return read.call(this, b);
        };
        const loop = () => {
          window.__frames++;
          requestAnimationFrame(loop);
        };
        requestAnimationFrame(loop);
      });
      await start(page);
      const counts = () => page.evaluate(() => [window.__frames, window.__reads]);
      const perSecond = async (ms) => {
        const [f0, r0] = await counts();
        await new Promise((r) => setTimeout(r, ms));
        const [f1, r1] = await counts();
        return { frames: (f1 - f0) / (ms / 1000), reads: (r1 - r0) / (ms / 1000) };
      };
      const cdp = await browser.newBrowserCDPSession();
      const { targetInfos } = await cdp.send("Target.getTargets");
      const mine = targetInfos.find((t) => t.type === "page" && t.url.startsWith(server.url));
      const other = await cdp.send("Target.createTarget", {
        url: "about:blank",
        browserContextId: mine.browserContextId,
        newWindow: false,
      });
      await cdp.send("Target.activateTarget", { targetId: other.targetId });
      let frames = Infinity;
      for (let i = 0; i < 20 && frames >= 3; i++) frames = (await perSecond(1000)).frames;
      assert.ok(frames < 3, `the background tab still gets ${frames} display frames a second`);
      assert.equal(await page.evaluate(() => document.visibilityState), "visible");
      const behind = await perSecond(3000);
      assert.ok(behind.reads >= 20, `only ${behind.reads} levels a second in the background`);

      // In front again every level is read by a display frame: one read per frame.
      await cdp.send("Target.activateTarget", { targetId: mine.targetId });
      await new Promise((r) => setTimeout(r, 500));
      const front = await perSecond(2000);
      assert.ok(front.frames > 20, `only ${front.frames} display frames a second in front`);
      assert.ok(Math.abs(front.reads - front.frames) <= 1, JSON.stringify(front));
    });
  });
});
