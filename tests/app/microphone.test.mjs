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
import { readFileSync } from "node:fs";
import {
  Env,
  buttonByText,
  launchWithDriver,
  skipSetup,
  steadyPixel,
  startMonitoring,
  waitFor,
} from "./harness.mjs";

let env;
let driver;
let program;

before(async () => {
  env = await Env.start({ display: 40, audio: true });
  ({ driver, program } = await launchWithDriver(env, 4940));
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

// A process that has exited counts as ended even before its new parent has reaped it.
const alive = (pid) => {
  try {
    return !readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].startsWith("Z");
  } catch {
    return false;
  }
};

const startButton = `[...document.querySelectorAll("button")].find((b) => b.textContent === "Start")`;

test("a tone into the virtual microphone shows as the page's level, and silence brings it down", async () => {
  // Before any capture the page can already tell that there is a microphone (not yet its name).
  const before = await audioInputs();
  assert.ok(Array.isArray(before) && before.length >= 1, JSON.stringify(before));

  assert.equal(await level(), 0);
  const tone = await env.playTone({ frequency: 1000, seconds: 60, volume: 0.6 });
  try {
    await startMonitoring(driver);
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
  // Capture from the earlier test ends, and the page starts over as on a fresh launch.
  await driver.execute(`${buttonByText("Stop")}?.click()`);
  await waitFor("the Start button", () => driver.execute(`return Boolean(${startButton})`));
  await driver.execute("location.reload()");
  // Where the wizard's buttons and then the Start button are drawn, and how they look once the
  // page is up (the pointer away, so that no hover changes a colour).
  await env.xdotool("mousemove", 0, 0);
  const driven = await env.findWindow();
  const spot = async (label, dx) => {
    const at = await waitFor(`the ${label} button`, () =>
      driver.execute(
        `const b = ${buttonByText(label)}; if (!b) return null;
         const r = b.getBoundingClientRect();
         return { x: r.x + (arguments[0] ?? r.width / 2), y: r.y + r.height / 2 };`,
        [dx ?? null],
      ),
    );
    const read = async () => JSON.stringify(await env.pixel(driven.x + at.x, driven.y + at.y));
    return { ...at, painted: JSON.parse(await steadyPixel(driver, read)) };
  };
  // The wizard's first screen is taller than the window: its card scrolls, and its buttons are
  // at the end.
  await waitFor("the wizard's card", () =>
    driver.execute(`const card = document.querySelector(".overlay-card");
      if (!card || !${buttonByText("Skip Setup")}) return false;
      card.scrollTop = card.scrollHeight;
      return card.scrollTop > 0 && card.scrollTop + card.clientHeight >= card.scrollHeight - 1;`),
  );
  const card = await driver.execute(`const r = document.querySelector(".overlay-card")
    .getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 };`);
  const next = await spot("Next", 8);
  const skip = await spot("Skip Setup");
  await skipSetup(driver);
  // Below the recommendation the main view runs past the window's foot: the user scrolls down
  // to its Start, which opens the warm-up, whose own Start (drawn elsewhere) begins monitoring.
  const scrolledDown = () =>
    driver.executeAsync(`const view = document.querySelector(".main-view");
      view.scrollTop = view.scrollHeight;
      requestAnimationFrame(() => requestAnimationFrame(() => done(true)));`);
  await scrolledDown();
  const start = await spot("Start", 8);
  await driver.execute(`${startButton}.click()`);
  await waitFor("the warm-up", () =>
    driver.execute(`return document.querySelector('[data-testid="warmup"]') !== null`),
  );
  await scrolledDown();
  const warmStart = await spot("Start", 8);
  const middle = await driver.execute(`return { x: innerWidth / 2, y: innerHeight / 2 };`);

  // The program refuses to close its window, so the session cannot end it. Ending the driver
  // does not always end the program it started either, so the program is asked to end itself.
  await driver.deleteSession().catch(() => {});
  env.driver.process.kill("SIGTERM");
  await env.driver.process.exited;
  try {
    process.kill(program, "SIGTERM");
  } catch {
    // Already gone with its driver.
  }
  await waitFor(
    "the driven program to end",
    async () => !alive(program) && !(await env.findWindow()),
  );

  const captures = await env.watchCaptures();
  const app = await env.launch();
  await waitFor("no capture left over", async () => (await env.captureStreams()) === 0);
  const win = await env.geometry(app.window.id);
  const painted = async (s) =>
    JSON.stringify(await env.pixel(win.x + s.x, win.y + s.y)) === JSON.stringify(s.painted);
  const clickAt = (s, button = "1") =>
    env.xdotool("mousemove", Math.round(win.x + s.x), Math.round(win.y + s.y), "click", button);
  // The user scrolls the wizard's card down to its buttons.
  await waitFor("the calibration wizard, scrolled to its buttons", async () => {
    await clickAt(card, "5");
    return painted(next);
  });
  await clickAt(skip);
  await env.xdotool("mousemove", 0, 0);
  await waitFor("the main view, scrolled to its Start button", async () => {
    await clickAt(middle, "5");
    await env.xdotool("mousemove", 0, 0);
    return painted(start);
  });
  // The main view's microphone selector asks for access once to learn the devices' names and
  // stops its tracks at once. Whether that short capture ever reaches the audio daemon depends on
  // how far WebKit's capture pipeline got before the stop, so it is not counted here; the test
  // only starts from a quiet moment, with every capture seen so far ended.
  await waitFor(
    "no capture open before Start",
    async () => captures.closed() >= captures.opened() && (await env.captureStreams()) === 0,
  );
  await clickAt(start);
  await waitFor("the warm-up's Start button, scrolled to", async () => {
    await clickAt(middle, "5");
    await env.xdotool("mousemove", 0, 0);
    return painted(warmStart);
  });
  // The selector's short capture for the names may reach the audio daemon only now, and end
  // soon after; a warm-up that captured would hold its stream, and this would time out.
  await waitFor(
    "no capture held during the warm-up",
    async () => captures.closed() >= captures.opened() && (await env.captureStreams()) === 0,
  );
  await clickAt(warmStart);
  await env.xdotool("mousemove", 0, 0);
  // The warm-up's Start button gives way to Pause only once capture is open (a refused
  // microphone keeps it), and the capture that stays is the monitor's: every other one has ended.
  await waitFor("the program to capture from the microphone", async () => {
    return (
      !(await painted(warmStart)) &&
      (await env.captureStreams()) === 1 &&
      captures.opened() === captures.closed() + 1
    );
  });
});
