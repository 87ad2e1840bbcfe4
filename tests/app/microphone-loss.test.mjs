// A microphone that goes away while monitoring runs, in the real program: its virtual source
// unloaded (the daemon then moves the capture to its fallback source, without a word to the page)
// and the whole audio daemon stopped (the capture then carries digital silence). The page says
// so within two seconds and its session clock stands still; when the device is back the level
// returns within five seconds, in the same session, and a stop stores only the live seconds.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { Env, buttonByText, launchWithDriver, startMonitoring, waitFor } from "./harness.mjs";

const LOST = "Microphone lost — waiting for it to come back";

let env;
let driver;
let tone;

// A steady tone in the virtual microphone for as long as the file runs: the voice being measured.
async function playVoice() {
  tone = await env.playTone({ frequency: 1000, seconds: 600, volume: 0.5 });
}

before(async () => {
  env = await Env.start({ display: 52, audio: true });
  ({ driver } = await launchWithDriver(env, 4952));
  await playVoice();
  await startMonitoring(driver);
  await heard();
});
after(async () => {
  await tone?.stop();
  await env?.stop();
});

// What the page shows, read at once, with the page's own clock: the notice, the level, the
// session clock in seconds, and every value the session clock has shown while the notice did.
const look = () =>
  driver.execute(`
    const text = (id) => document.querySelector('[data-testid="' + id + '"]')?.textContent ?? null;
    const clock = text("session-timer");
    const [m, s] = (clock ?? "0:0").split(":").map(Number);
    return { now: performance.now(), notice: text("mic-notice"), level: text("live-level"),
      seconds: m * 60 + s, ticksWhileLost: window.__ticksWhileLost ?? [] };`);

// Records, in the page, when the notice first shows and every session-clock value drawn while it
// shows, so that neither depends on how often the test looks.
const watchPage = () =>
  driver.execute(`
    window.__ticksWhileLost = [];
    window.__lostAt = null;
    window.__lossWatch?.disconnect();
    const notice = () => document.querySelector('[data-testid="mic-notice"]')?.textContent;
    window.__lossWatch = new MutationObserver(() => {
      if (notice() !== ${JSON.stringify(LOST)}) return;
      window.__lostAt ??= performance.now();
      const clock = document.querySelector('[data-testid="session-timer"]')?.textContent;
      const list = window.__ticksWhileLost;
      if (list[list.length - 1] !== clock) list.push(clock);
    });
    window.__lossWatch.observe(document.body, { subtree: true, childList: true, characterData: true });
    return performance.now();`);

async function heard() {
  return waitFor("the tone heard as the level", async () => {
    const now = await look();
    return now.notice === null && Number(now.level) >= 15 && now;
  });
}

// Takes the microphone away with `lose`, checks the page's answer, brings it back with `restore`.
async function loseAndRestore(t, lose, restore) {
  await waitFor("a counted second", async () => (await look()).seconds >= 1);
  const before = await watchPage();
  await lose();
  const lost = await waitFor("the notice", async () => {
    const now = await look();
    return now.notice === LOST && now;
  });
  const lostAt = await driver.execute("return window.__lostAt");
  t.diagnostic(`notice after ${Math.round(lostAt - before)} ms`);
  assert.ok(lostAt - before <= 2000, `the notice came ${Math.round(lostAt - before)} ms after`);
  assert.equal(lost.level, "—", "no level while lost");
  assert.equal(
    await driver.execute(`return document.querySelector('[data-testid="live-zone"]').textContent`),
    "MIC LOST",
  );
  // The device stays away while the page tries to reopen it (1 and 3 s after the loss).
  await waitFor("three seconds of loss", async () => (await look()).now - lostAt >= 3000, {
    interval: 250,
  });
  await restore();
  // From the moment the device is there again (a daemon's own start is not the page's to speed).
  const restoredAt = (await look()).now;
  const back = await heard();
  t.diagnostic(`level back after ${Math.round(back.now - restoredAt)} ms`);
  assert.ok(
    back.now - restoredAt <= 5000,
    `level back ${Math.round(back.now - restoredAt)} ms after`,
  );
  const stood = (await look()).ticksWhileLost;
  // The clock drawn while lost never moved: at most the value it showed when the loss came.
  assert.equal(new Set(stood).size, 1, `the session clock moved while lost: ${stood}`);
  // The same session goes on from there.
  const [m, s] = stood[0].split(":").map(Number);
  await waitFor("the clock counting on from where it stood", async () => {
    const now = await look();
    return now.seconds === m * 60 + s + 1;
  });
}

test("the virtual microphone unloaded and loaded again", async (t) => {
  await loseAndRestore(
    t,
    () => env.unplugMicrophone(),
    () => env.plugMicrophone(),
  );
});

test("a stop during the loss stores one record of the live seconds only", async () => {
  const history = () =>
    driver.execute(`return JSON.parse(localStorage.getItem("tonvela_session_history") ?? "[]")`);
  const stored = (await history()).length;
  await waitFor("a counted second", async () => (await look()).seconds >= 1);
  await watchPage();
  await env.unplugMicrophone();
  const lost = await waitFor("the notice", async () => {
    const now = await look();
    return now.notice === LOST && now;
  });
  await waitFor("two seconds of loss", async () => (await look()).now - lost.now >= 2000, {
    interval: 250,
  });
  const atStop = await look();
  await driver.execute(`${buttonByText("Stop")}.click()`);
  await waitFor("the summary", () =>
    driver.execute(`return document.querySelector(".summary__done") !== null`),
  );
  const records = await history();
  assert.equal(records.length, stored + 1);
  assert.equal(records.at(-1).durationSeconds, atStop.seconds);
  assert.equal(atStop.seconds, lost.seconds, "no second counted while lost");
  assert.equal(
    await driver.execute(`return document.querySelector('[data-testid="mic-notice"]')`),
    null,
    "the notice goes with the stop",
  );
  await env.plugMicrophone();
  await driver.execute(`document.querySelector(".summary__done").click()`);
  await startMonitoring(driver);
  await heard();
});

// Last: once the daemon has restarted, this web view's device list no longer follows it.
test("the audio daemon stopped and started again", async (t) => {
  await loseAndRestore(
    t,
    async () => {
      await env.stopAudioDaemon();
      await tone.stop(); // ended with the daemon anyway
    },
    async () => {
      await env.startAudioDaemon();
      await playVoice();
    },
  );
});
