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

// From idle, Start opens the warm-up; Start there begins monitoring.
async function start(page) {
  await button(page, "Start").click();
  await page.getByTestId("warmup").waitFor();
  await button(page, "Start").click();
  await button(page, "Stop").waitFor();
}

/**
 * Watches, from now on, the page's display frames and the monitor's analyser reads. The log has
 * one "|" per display frame and one letter per read: "F" for a read made inside a display-frame
 * callback, "T" for one made by a timer. Install it before Start, so the monitor's analyser is
 * covered.
 */
function watchReads(page) {
  return page.evaluate(() => {
    const probe = { reads: 0, log: "" };
    window.__probe = probe;
    const raf = window.requestAnimationFrame.bind(window);
    let inFrame = 0;
    window.requestAnimationFrame = (cb) =>
      raf((t) => {
        inFrame++;
        try {
          cb(t);
        } finally {
          inFrame--;
        }
      });
    const read = AnalyserNode.prototype.getByteFrequencyData;
    AnalyserNode.prototype.getByteFrequencyData = function (b) {
      probe.reads++;
      probe.log += inFrame ? "F" : "T";
      return read.call(this, b);
    };
    const loop = () => {
      probe.log += "|";
      raf(loop);
    };
    raf(loop);
  });
}

/**
 * The visible level, sampled once per display frame until at least `frames` display frames have
 * passed and the monitor has read at least `reads` analyser frames. Counting events rather than
 * time, it holds however slowly the machine runs; only a page that stops reading for a whole
 * minute fails it. Needs watchReads.
 */
function sampleLevels(page, { frames, reads = 0 }) {
  return page.evaluate(
    ({ frames, reads }) =>
      new Promise((resolve, reject) => {
        const probe = window.__probe;
        const firstRead = probe.reads;
        const levels = [];
        const giveUp = setTimeout(() => {
          const read = probe.reads - firstRead;
          reject(new Error(`${levels.length} frames and ${read} reads in a minute`));
        }, 60_000);
        const sample = () => {
          levels.push(Number(document.querySelector('[data-testid="live-level"]').textContent));
          const read = probe.reads - firstRead;
          if (levels.length >= frames && read >= reads) {
            clearTimeout(giveUp);
            resolve({ levels, reads: read });
          } else requestAnimationFrame(sample);
        };
        requestAnimationFrame(sample);
      }),
    { frames, reads },
  );
}

const levelAbove0 = (page) =>
  page.waitForFunction(
    () => Number(document.querySelector('[data-testid="live-level"]').textContent) > 0,
  );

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
      await withMic(`sine-${amplitude}`, [sine(1000, amplitude, 30)], async (browser) => {
        const page = await openPage(browser, server.url, { media: { raw: true } });
        await watchReads(page);
        await start(page);
        await levelAbove0(page);
        // The analyser's and the smoother's memories fade per read: 30 reads leave nothing of
        // the silence before the tone.
        await sampleLevels(page, { frames: 1, reads: 30 });
        const { levels } = await sampleLevels(page, { frames: 90, reads: 90 });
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
      await watchReads(page);
      await start(page);
      // Every sample comes after the monitor has really read the microphone, 90 times over.
      const { levels } = await sampleLevels(page, { frames: 90, reads: 90 });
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
      await watchReads(page);
      const state = () =>
        page.evaluate(() => ({
          tracks: window.__media.streams.flatMap((s) => s.getTracks().map((t) => t.readyState)),
          contexts: window.__media.contexts.map((c) => c.state),
          workers: window.__liveWorkers,
        }));
      // The platform answers suspend and resume asynchronously.
      const contextIs = (want) =>
        page.waitForFunction((want) => window.__media.contexts[0]?.state === want, want);
      await start(page);
      await levelAbove0(page);
      await contextIs("running");
      assert.deepEqual(await state(), { tracks: ["live"], contexts: ["running"], workers: 1 });

      await button(page, "Pause").click();
      await button(page, "Resume").waitFor();
      // 60 display frames go by, each of which would have carried a read while running.
      const paused = await sampleLevels(page, { frames: 60 });
      assert.deepEqual(paused, { levels: new Array(60).fill(0), reads: 0 });
      // paused renders nothing: the context is suspended, the microphone stays open. One timer
      // still ticks, once a second: the check that the captured device is still listed, since an
      // unplugged microphone must be noticed while paused too and this web view fires no event
      // for it. The 60 frames without a read above show that nothing else runs.
      await contextIs("suspended");
      assert.deepEqual(await state(), { tracks: ["live"], contexts: ["suspended"], workers: 1 });

      await button(page, "Resume").click();
      await levelAbove0(page);
      await contextIs("running");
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
      await page.getByTestId("warmup").waitFor();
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
    // A tab behind another one soon gets about one display frame a second in Chromium while it
    // still reports itself visible; the monitor must keep the level current regardless.
    await withMic("background", [sine(1000, 0.25, 30)], async (browser) => {
      const page = await openPage(browser, server.url, { media: { raw: true } });
      await watchReads(page);
      await start(page);
      await levelAbove0(page);
      const logLength = () => page.evaluate(() => window.__probe.log.length);
      /** Waits until the log written since `at` matches `pattern`. */
      const logShows = async (at, pattern) => {
        try {
          await page.waitForFunction(
            ({ at, source }) => new RegExp(source).test(window.__probe.log.slice(at)),
            { at, source: pattern.source },
            { timeout: 60_000 },
          );
        } catch (e) {
          const log = await page.evaluate((at) => window.__probe.log.slice(at), at);
          assert.fail(`no ${pattern} in a minute (${e.name}); log ends ${log.slice(-300)}`);
        }
      };

      const cdp = await browser.newBrowserCDPSession();
      const { targetInfos } = await cdp.send("Target.getTargets");
      const mine = targetInfos.find((t) => t.type === "page" && t.url.startsWith(server.url));
      const other = await cdp.send("Target.createTarget", {
        url: "about:blank",
        browserContextId: mine.browserContextId,
        newWindow: false,
      });
      let at = await logLength();
      await cdp.send("Target.activateTarget", { targetId: other.targetId });
      // Fifteen reads in a row without a display frame between them: the frame-pace timer
      // reads. (A watchdog alone, at four reads a second, never gets there between the
      // background tab's frames.)
      await logShows(at, /T{15}/);
      assert.equal(await page.evaluate(() => document.visibilityState), "visible");
      assert.ok(Number(await readout(page).textContent()) > 0);

      // In front again the display frames take over: each one reads once, and the timer none.
      at = await logLength();
      await cdp.send("Target.activateTarget", { targetId: mine.targetId });
      await logShows(at, /(\|F){60}/);
    });
  });
});
