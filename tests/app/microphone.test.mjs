// The microphone reaches the page without a prompt: a tone played into a virtual PulseAudio
// source shows as the page's level. Other permission requests are refused.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { Env, launchWithDriver, waitFor } from "./harness.mjs";

let env;
let driver;

before(async () => {
  env = await Env.start({ display: 40, audio: true });
  ({ driver } = await launchWithDriver(env, 4940));
});
after(async () => {
  await env?.stop();
});

const level = async () =>
  Number(
    await driver.execute(`return document.querySelector('[data-testid="live-level"]').textContent`),
  );

test("a tone into the virtual microphone shows as the page's level, and silence brings it down", async () => {
  assert.equal(await level(), 0);
  const tone = await env.playTone({ frequency: 1000, seconds: 60, volume: 0.6 });
  try {
    await driver.execute(`
      [...document.querySelectorAll("button")].find((b) => b.textContent === "Start").click()`);
    // The analyser reads zeros for a second or two after capture starts.
    const loud = await waitFor("a level from the tone", async () => {
      const now = await level();
      return now >= 20 && now;
    });
    assert.ok(loud >= 20, `level ${loud}`);
    assert.equal(
      await driver.execute(`return document.querySelector('[role="alert"]')?.textContent ?? null`),
      null,
      "no microphone error shown",
    );
  } finally {
    tone.stop();
  }
  await waitFor("the level to fall with the tone gone", async () => (await level()) < 5);

  // The granted capture also lets the page name its microphones.
  const inputs = await driver.executeAsync(`
    navigator.mediaDevices.enumerateDevices().then(
      (list) => done(list.filter((d) => d.kind === "audioinput").map((d) => d.label)),
      (e) => done(String(e)));`);
  assert.ok(
    Array.isArray(inputs) && inputs.some((label) => label.includes("tonvela_mic")),
    JSON.stringify(inputs),
  );
});

test("requests other than the microphone are refused, and answered", async () => {
  const outcome = await driver.executeAsync(`
    const settle = (p) => Promise.race([
      p.then((v) => "granted:" + (v && v.constructor ? v.constructor.name : v),
             (e) => "refused:" + e.name),
      new Promise((r) => setTimeout(() => r("pending"), 5000)),
    ]);
    Promise.all([
      settle(Notification.requestPermission().then((p) =>
        p === "granted" ? p : Promise.reject({ name: p }))),
      settle(new Promise((ok, no) => navigator.geolocation.getCurrentPosition(ok,
        (e) => no({ name: "code" + e.code })))),
    ]).then(done);`);
  // (A camera cannot be asked for here: with no camera device WebKit refuses before asking.)
  assert.deepEqual(outcome, ["refused:denied", "refused:code1"]);
});
