// Measures, in the real program (WebKitGTK), how often display frames, timers and the monitor's
// analyser reads run while the main window is shown, hidden by its close button, and shown
// again from the tray. Run by hand after building the test configuration:
//
//   TONVELA_BIN=build/test/src/tonvela node ui/bench/hidden-window.measure.mjs   (from the repo root)
//
// Uses the real-application harness: private X server (:12), session bus, PulseAudio with a
// virtual microphone fed a 1 kHz tone, and WebKitWebDriver.

import { Env, launchWithDriver, sleep, waitFor } from "../../tests/app/harness.mjs";

const env = await Env.start({ display: Number(process.env.MEASURE_DISPLAY ?? 12), audio: true });
try {
  const tone = await env.playTone({ frequency: 1000, seconds: 120, volume: 0.3 });
  const { driver, window } = await launchWithDriver(env, 4744 + Math.floor(Math.random() * 100));
  await driver.execute(`
    const c = (window.__m = { raf: 0, timer: 0, reads: 0, vis: [] });
    const loop = () => { c.raf++; requestAnimationFrame(loop); };
    requestAnimationFrame(loop);
    setInterval(() => c.timer++, 33);
    const read = AnalyserNode.prototype.getByteFrequencyData;
    AnalyserNode.prototype.getByteFrequencyData = function (b) { c.reads++; return read.call(this, b); };
    document.addEventListener("visibilitychange", () => c.vis.push(document.visibilityState));
  `);
  const start = await waitFor("the Start button", () =>
    driver.execute(
      `const b = [...document.querySelectorAll("button")].find((x) => x.textContent === "Start");
       if (!b) return false; b.click(); return true;`,
    ),
  );
  if (!start) throw new Error("no Start button");
  await waitFor("levels", () => driver.execute("return window.__m.reads > 30"), { timeout: 20000 });

  const counts = () =>
    driver.execute(
      `return { ...window.__m, hidden: document.hidden, level: document.querySelector('[data-testid="live-level"]')?.textContent }`,
    );
  async function rate(label, seconds = 4) {
    const a = await counts();
    await sleep(seconds * 1000);
    const b = await counts();
    const per = (k) => ((b[k] - a[k]) / seconds).toFixed(1);
    console.log(
      `${label.padEnd(28)} hidden=${b.hidden} frames/s ${per("raf").padStart(5)}  33ms-timer/s ${per("timer").padStart(5)}  analyser reads/s ${per("reads").padStart(5)}  level ${b.level}  visibility events ${JSON.stringify(b.vis)}`,
    );
  }

  await rate("shown");
  await env.requestClose(window.id); // the host hides the window
  await waitFor("the window to hide", async () => !(await env.geometry(window.id)).mapped);
  await rate("hidden (closed)");
  await sleep(10000);
  await rate("hidden after 15 s");
  await env.clickTray("Open");
  await waitFor("the window to show", async () => (await env.geometry(window.id)).mapped);
  await rate("shown again");
  await tone.stop();
} finally {
  await env.stop();
}
