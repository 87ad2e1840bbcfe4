// The microphone reaches the page without a prompt: a tone played into a virtual PulseAudio
// source shows as the page's level. Other permission requests are refused.
//
// Under WebDriver, WebKit's automation session grants getUserMedia and refuses notifications
// itself, without asking the program; so the last test clicks Start in a program started
// without WebDriver, where the program's own permission handler decides. WebKit here never asks
// the program about device names (it emits no device-info request, with or without WebDriver):
// labels appear once capture has run, whatever the program answers.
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

const audioInputs = () =>
  driver.executeAsync(`
    navigator.mediaDevices.enumerateDevices().then(
      (list) => done(list.filter((d) => d.kind === "audioinput").map((d) => d.label)),
      (e) => done(String(e)));`);

const startButton = `[...document.querySelectorAll("button")].find((b) => b.textContent === "Start")`;

test("a tone into the virtual microphone shows as the page's level, and silence brings it down", async () => {
  // Before any capture the page can already tell that there is a microphone (not yet its name).
  const before = await audioInputs();
  assert.ok(Array.isArray(before) && before.length >= 1, JSON.stringify(before));

  assert.equal(await level(), 0);
  const tone = await env.playTone({ frequency: 1000, seconds: 60, volume: 0.6 });
  try {
    await driver.execute(`${startButton}.click()`);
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
  const inputs = await audioInputs();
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

test("without WebDriver, the program itself grants its page the microphone", async () => {
  // Capture from the earlier test ends, so the page looks as it does on a fresh start.
  await driver.execute(`
    [...document.querySelectorAll("button")].find((b) => b.textContent === "Stop")?.click()`);
  await waitFor("the Start button", () => driver.execute(`return Boolean(${startButton})`));
  // Stopping a counted session opens its summary over the view; a fresh start shows none.
  await driver.execute(`document.querySelector(".summary__done")?.click()`);
  await waitFor("the summary closed", () =>
    driver.execute(`return document.querySelector(".summary__done") === null`),
  );
  // Where the Start button is drawn, and how it looks once the page is up.
  const rect = await driver.execute(`
    const r = ${startButton}.getBoundingClientRect();
    return { x: r.x + 8, y: r.y + r.height / 2, visible: r.bottom <= innerHeight };`);
  assert.ok(rect.visible, "the Start button is inside the window");
  const driven = await env.findWindow();
  const painted = await env.pixel(driven.x + rect.x, driven.y + rect.y);

  // The program refuses to close its window, so the session cannot end it; ending the driver does.
  await driver.deleteSession().catch(() => {});
  env.driver.process.kill("SIGTERM");
  await env.driver.process.exited;
  await waitFor("the driven program to end", async () => !(await env.findWindow()));

  const app = await env.launch();
  await waitFor("no capture left over", async () => (await env.captureStreams()) === 0);
  const win = await env.geometry(app.window.id);
  const at = { x: win.x + rect.x, y: win.y + rect.y };
  await waitFor(
    "the page to show its Start button",
    async () => JSON.stringify(await env.pixel(at.x, at.y)) === JSON.stringify(painted),
  );
  assert.equal(await env.captureStreams(), 0, "nothing captures before Start");
  await env.xdotool("mousemove", Math.round(at.x), Math.round(at.y), "click", "1");
  await waitFor("the program to capture from the microphone", async () => {
    return (await env.captureStreams()) === 1;
  });
});
