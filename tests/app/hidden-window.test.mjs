// Monitoring with the main window hidden by its close button, in the real program: the level
// keeps following the microphone and the seconds are booked to their zones; a start after Stop
// begins with a fresh smoother; and after display frames had starved, showing the window gives
// the level back to display frames at once. What the page's monitor does is read from the page
// itself through WebDriver: its store, the levels handed to it, and the monitor's timers.
import { test } from "node:test";
import assert from "node:assert/strict";
import { envForTest, launchWithDriver, startMonitoring, waitFor } from "./harness.mjs";

// Finds the page's store through the React binding of a view that reads it (the binding keeps
// the store among its hook's dependencies), and records, without changing what happens:
// - every level handed to the store, whether the page was hidden and whether a display frame
//   delivered it;
// - the messages that start and stop the monitor's worker timers (its frame pace and watchdog);
// - nothing else. `__rec.held` withholds display frames from the page, as a platform that stops
//   drawing a window it still calls visible does.
const INSTRUMENT = `
  const el = document.querySelector('[data-testid="live-level"]');
  const key = el && Object.keys(el).find((k) => k.startsWith("__reactFiber$"));
  let store = null;
  for (let f = key ? el[key] : null; f && !store; f = f.return) {
    for (let h = f.memoizedState; h && typeof h === "object" && "next" in h; h = h.next) {
      const deps = Array.isArray(h.memoizedState) ? h.memoizedState[1] : null;
      if (Array.isArray(deps) && deps[0] && typeof deps[0].getState === "function") {
        store = deps[0];
        break;
      }
    }
  }
  if (!store) return false;
  const rec = (window.__rec = { levels: [], timers: [], held: false, inFrame: false });
  const frame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (fn) => frame((time) => {
    if (rec.held) return;
    rec.inFrame = true;
    try { fn(time); } finally { rec.inFrame = false; }
  });
  const setLevel = store.getState().setLevel;
  store.setState({
    setLevel: (level) => {
      rec.levels.push({ level, hidden: document.hidden, frame: rec.inFrame });
      setLevel(level);
    },
  });
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (message, ...rest) {
    if (Array.isArray(message)) {
      const [op, id, ms] = message;
      rec.timers.push({ op, id, ms, hidden: document.hidden });
    }
    return post.call(this, message, ...rest);
  };
  window.__store = store;
  return true;`;

const button = (label) =>
  `[...document.querySelectorAll("button")].find((b) => b.textContent === ${JSON.stringify(label)})`;
const LOUD = 15; // the bursts read about 20 to 25; silence reads 0

test("hidden by its close button, the monitor keeps the level and the zone seconds; a start after Stop and a show after starved frames begin afresh", async (t) => {
  const env = await envForTest(t, { display: 42, audio: true });
  const bursts = await env.playBursts({ on: 1.5, off: 1.5, volume: 0.6 });
  t.after(() => bursts.stop());
  const { driver, window: win } = await launchWithDriver(env, 4942);
  const hidden = () => driver.execute("return document.hidden");
  const state = () =>
    driver.execute(
      "const s = window.__store.getState(); return { level: s.level, zoneTime: s.zoneTime };",
    );
  const levels = (from = 0) =>
    driver.execute("return window.__rec.levels.slice(arguments[0])", [from]);
  const count = async () => (await driver.execute("return window.__rec.levels.length")) || 0;

  await waitFor("the page's store", () => driver.execute(INSTRUMENT));
  await startMonitoring(driver);
  await waitFor("a loud level", async () => (await levels()).some((l) => l.level >= LOUD), {
    timeout: 30000,
  });

  // Hidden: levels keep coming, loud and quiet by turns, and each second goes to its zone.
  await env.requestClose(win.id);
  await waitFor("the page hidden", hidden);
  const from = await count();
  const before = (await state()).zoneTime;
  await waitFor(
    "loud and quiet levels and zone seconds while hidden",
    async () => {
      const seen = (await levels(from)).filter((l) => l.hidden);
      const { zoneTime } = await state();
      return (
        seen.some((l) => l.level >= LOUD) &&
        seen.some((l) => l.level === 0) &&
        zoneTime.QUIET > before.QUIET &&
        zoneTime.SILENT > before.SILENT
      );
    },
    { timeout: 30000 },
  );
  assert.equal(await hidden(), true, "the window stayed hidden");
  await env.clickTray("Open");
  await waitFor("the page shown", async () => !(await hidden()));

  // Stop while loud, silence the microphone, Start: the first level is the fresh reading (0),
  // not a blend with the loud one from before the stop.
  const atStop = await waitFor("a loud moment to stop at", () =>
    driver.execute(`
      const level = window.__store.getState().level;
      if (level < ${LOUD}) return false;
      ${button("Stop")}.click();
      return level;`),
  );
  await bursts.stop();
  await waitFor("the Start button", () => driver.execute(`return Boolean(${button("Start")})`));
  const afterStop = await count();
  await startMonitoring(driver);
  await waitFor("the first level after the start", async () => (await count()) > afterStop);
  const [first] = await levels(afterStop);
  assert.equal(first.level, 0, `first level after a stop at ${atStop}`);

  // Display frames stop while the window counts as visible: the frame-pace timer takes over.
  const timersFrom = await driver.execute(
    "window.__rec.held = true; return window.__rec.timers.length",
  );
  await waitFor("the frame-pace timer while visible", async () =>
    (await driver.execute("return window.__rec.timers.slice(arguments[0])", [timersFrom])).some(
      (m) => m.op === "start" && m.ms === 33 && !m.hidden,
    ),
  );
  // Hidden and shown again: from the moment it shows, display frames drive the level again and
  // the timer only watches. (The page's listener below runs after the monitor's, added at Start.)
  await driver.execute(`
    window.__atShow = null;
    document.addEventListener("visibilitychange", () => {
      if (document.hidden) return;
      const started = window.__rec.timers.filter((m) => m.op === "start" && m.ms !== 1000);
      window.__atShow = started[started.length - 1].ms;
    });`);
  await env.requestClose(win.id);
  await waitFor("the page hidden", hidden);
  await driver.execute("window.__rec.held = false");
  await env.clickTray("Open");
  await waitFor("the page shown", async () => !(await hidden()));
  assert.equal(await driver.execute("return window.__atShow"), 250, "the watchdog's period");
  const shownAt = await count();
  await waitFor("a level read in a display frame", async () =>
    (await levels(shownAt)).some((l) => l.frame),
  );
});
