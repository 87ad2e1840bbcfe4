// Calibration in the real program: ten seconds of a steady tone in the virtual microphone give
// the level that the page tests' independent analyser model predicts, and the proposed limit is
// taken over by "Use This Setting".
import { test } from "node:test";
import assert from "node:assert/strict";
import { predictSineLevel } from "../../ui/e2e/analyserModel.mjs";
import { MIC_GAIN, buttonByText, envForTest, launchWithDriver, waitFor } from "./harness.mjs";

const heading = (driver) => driver.execute(`return document.querySelector("h2")?.textContent`);

async function press(driver, label, next) {
  await driver.execute(`${buttonByText(label)}.click()`);
  if (next) await waitFor(`the screen "${next}"`, async () => (await heading(driver)) === next);
}

test("a steady tone while calibrating reads the predicted level, and Use This Setting sets the proposed limit", async (t) => {
  const env = await envForTest(t, { display: 48, audio: true });
  const { driver } = await launchWithDriver(env, 4948, { wizard: true });
  const rate = await driver.executeAsync(`const c = new AudioContext(); const rate = c.sampleRate;
    c.close().then(() => done(rate), () => done(rate));`);
  const amplitude = 0.25;
  const want = predictSineLevel(1000, amplitude * MIC_GAIN, rate);

  const tone = await env.playTone({ frequency: 1000, volume: amplitude, seconds: 60 });
  let figures;
  try {
    // The page draws its first view once its fonts are in, which can be after it has loaded.
    await waitFor("the wizard's first screen", async () => (await heading(driver)) === "Welcome to Tonvela");
    await press(driver, "Next", "How Calibration Works");
    await press(driver, "Next", "Vocal Warm-Up");
    await press(driver, "Skip", "Speak Normally...");
    await waitFor("the capture of the run", async () => (await env.captureStreams()) === 1);
    await waitFor(
      "the result",
      async () => (await heading(driver)) === "Calibration Complete",
      { timeout: 30000 },
    );
    figures = await driver.execute(`return [
      Number(document.querySelector('[data-testid="wizard-average"]').textContent),
      Number(document.querySelector('[data-testid="wizard-suggested"]').textContent)]`);
  } finally {
    tone.stop();
  }
  const [average, suggested] = figures;
  assert.ok(
    Math.abs(average - want.level) <= 1,
    `at ${rate} Hz: average ${average}, model ${want.level}`,
  );
  // A steady tone this soft reads below the lowest limit that is ever proposed.
  assert.ok(want.hi < 40, JSON.stringify(want));
  assert.equal(suggested, 40);
  // The run gave its microphone back when it ended.
  await waitFor("the run's capture closed", async () => (await env.captureStreams()) === 0);

  await driver.execute(`${buttonByText("Use This Setting")}.click()`);
  await waitFor("the main view", () => driver.execute(`return Boolean(${buttonByText("Start")})`));
  assert.equal(
    await driver.execute(`return document.querySelector('input[type="range"]').value`),
    String(suggested),
  );
  // Calibration itself writes nothing; the limit is saved with the next settings change.
  assert.equal(await env.readConfig(), null);
});
