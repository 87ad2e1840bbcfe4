// The program as a new user meets it, driven by real clicks and keys with speech in the
// microphone: the wizard, the main view with the saved limit, the warm-up, a session and its
// summary, a second session with its differences, the mini bar and back by the tray and by the
// global shortcut, and Quit. The page is
// only read through WebDriver, never driven by it. Screenshots of each view are saved to
// TONVELA_SCREENSHOTS (default build/screenshots).
import { test } from "node:test";
import assert from "node:assert/strict";
import { chmod, mkdir, readFile, writeFile } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { BIN, SCREEN, buttonByText, envForTest, launchWithDriver, waitFor } from "./harness.mjs";

const SHOTS = resolve(
  process.env.TONVELA_SCREENSHOTS ??
    join(dirname(fileURLToPath(import.meta.url)), "..", "..", "build", "screenshots"),
);
const SAVED = {
  threshold: 62,
  selected_mic: "default",
  mini_mode_default: false,
  sound_alerts: false,
  mini_position: "top-left",
  window_x: null,
  window_y: null,
};
const BAR_LEFT = { x: 16, y: 16, width: 280 };
// How long the first session runs before its picture and its stop, as its timer shows it
// (mm:ss): a few seconds for the test, a few minutes for the README's pictures, so that the
// summary shows a realistic session (scripts/screenshots.sh sets it).
const FIRST_SESSION = process.env.TONVELA_FIRST_SESSION ?? "00:03";
if (!/^\d\d:\d\d$/.test(FIRST_SESSION)) throw new Error("TONVELA_FIRST_SESSION must be mm:ss");
const FIRST_SESSION_MS =
  (Number(FIRST_SESSION.slice(0, 2)) * 60 + Number(FIRST_SESSION.slice(3))) * 1000;

const visible = (css) => `(() => { const e = document.querySelector(${JSON.stringify(css)});
  return Boolean(e && e.getClientRects().length); })()`;

test("a new user: wizard, a session by keys with speech, its summary, a second one, the mini bar, Quit", async (t) => {
  const env = await envForTest(t, { display: 49, audio: true });
  await env.writeConfig(SAVED);
  await mkdir(SHOTS, { recursive: true });

  // Speech in the microphone, with pauses long enough for the level to fall.
  await env.playSpeech({ pause: 0.6 });

  // The program's exit code, through a wrapper that WebDriver starts in its place.
  const exitFile = join(env.dir, "exit-code");
  const wrapper = join(env.dir, "tonvela-wrapped");
  await writeFile(
    wrapper,
    `#!/bin/sh\n${JSON.stringify(BIN)} "$@"\necho $? > ${JSON.stringify(exitFile)}\n`,
  );
  await chmod(wrapper, 0o755);

  const { driver, window: win } = await launchWithDriver(env, 4949, {
    bin: wrapper,
    wizard: true,
  });
  const page = (script) => driver.execute(`return ${script}`);
  const shot = async (name) => writeFile(join(SHOTS, `${name}.png`), await driver.screenshot());
  /** A real click in the middle of the element the expression finds, scrolled into sight. */
  const click = async (what, expr) => {
    const spot = await waitFor(what, () =>
      driver.execute(`const e = ${expr}; if (!e) return null;
        e.scrollIntoView({ block: "center" });
        const r = e.getBoundingClientRect();
        return { x: r.x + r.width / 2, y: r.y + r.height / 2 };`),
    );
    const g = await env.geometry(win.id);
    await env.xdotool("mousemove", Math.round(g.x + spot.x), Math.round(g.y + spot.y));
    await env.xdotool("click", "1");
  };
  /** A key pressed over the window (without a window manager, keys go where the pointer is). */
  const key = async (name) => {
    const g = await env.geometry(win.id);
    await env.xdotool("mousemove", g.x + Math.round(g.width / 2), g.y + 16);
    await env.xdotool("key", name);
  };
  const history = async () =>
    JSON.parse((await page(`localStorage.getItem("tonvela_session_history")`)) ?? "[]");

  // 1. The wizard comes first.
  await waitFor("the wizard", () =>
    page(`document.querySelector(".wizard__title")?.textContent === "Welcome to Tonvela"`),
  );
  await shot("wizard");

  // 2. Skip Setup: the main view, with the limit the settings file holds.
  await click("Skip Setup", buttonByText("Skip Setup"));
  await waitFor("the main view", () => page(visible(".main-view")));
  assert.equal(
    await page(`document.querySelector(".threshold-slider__label").textContent`),
    "Limit: 62",
  );

  // 3. Space opens the warm-up; a second Space starts monitoring.
  await key("space");
  await waitFor("the warm-up", () => page(visible('[data-testid="warmup"]')));
  assert.equal(
    await page(`Boolean(${buttonByText("Stop")})`),
    false,
    "the warm-up alone starts nothing",
  );
  await key("space");
  await waitFor("monitoring", () => page(`Boolean(${buttonByText("Stop")})`));

  // 4. The level follows the speech: up while a word sounds, down in the pauses.
  const seen = new Set();
  let peak = 0;
  await waitFor(
    "the level to rise with speech and fall in a pause",
    async () => {
      const level = Number(
        await page(`document.querySelector('[data-testid="live-level"]').textContent`),
      );
      seen.add(level);
      peak = Math.max(peak, level);
      return peak >= 15 && level <= 3 && seen.size >= 8;
    },
    { timeout: 60000, interval: 50 },
  );

  // 5. Space stops: the summary shows and the session is stored.
  // A moment of speech once the session has run its time, for the picture.
  await waitFor(
    `speech ${FIRST_SESSION} in`,
    async () => {
      const [timer, level] = await page(`[
        document.querySelector('[data-testid="session-timer"]').textContent,
        Number(document.querySelector('[data-testid="live-level"]').textContent)]`);
      return timer >= FIRST_SESSION && level >= 20;
    },
    { timeout: 60000 + 2 * FIRST_SESSION_MS, interval: 50 },
  );
  await shot("main-monitoring");
  await key("space");
  await waitFor("the summary", () => page(visible('[data-testid="session-summary"]')));
  const first = await history();
  assert.equal(first.length, 1);
  assert.equal(first[0].threshold, 62);
  assert.equal(
    await page(`document.querySelector('[data-testid="summary-score"]').textContent`),
    String(first[0].score),
  );
  assert.equal(
    await page(`document.querySelector(".summary__vs")`),
    null,
    "nothing to compare yet",
  );
  await shot("summary");

  // 6. Done, then a second session: its summary compares with the first.
  await click("Done", `document.querySelector(".summary__done")`);
  await waitFor(
    "the summary closed",
    async () => !(await page(visible('[data-testid="session-summary"]'))),
  );
  await key("space");
  await waitFor("the warm-up", () => page(visible('[data-testid="warmup"]')));
  await key("space");
  await waitFor("monitoring", () => page(`Boolean(${buttonByText("Stop")})`));
  const resumedFrom = first[0].durationSeconds;
  await waitFor("two more seconds", async () => {
    const [m, s] = (
      await page(`document.querySelector('[data-testid="session-timer"]')?.textContent ?? "0:0"`)
    )
      .split(":")
      .map(Number);
    return m * 60 + s >= resumedFrom + 2;
  });
  await key("space");
  await waitFor("the second summary", () => page(visible(".summary__vs")));
  const both = await history();
  assert.equal(both.length, 2);
  // Done kept the counters: the second record holds both runs.
  assert.ok(both[1].durationSeconds >= resumedFrom + 2, JSON.stringify(both));
  const deltas = await page(
    `[...document.querySelectorAll(".summary__delta")].map((d) => d.textContent)`,
  );
  assert.equal(deltas.length, 2, JSON.stringify(deltas));
  assert.equal(deltas[0], `+${both[1].durationSeconds - both[0].durationSeconds}s`);
  await shot("summary-second");
  await click("Done", `document.querySelector(".summary__done")`);
  await waitFor("the history panel", () => page(visible('[data-testid="history-panel"]')));
  await page(
    `document.querySelector('[data-testid="history-panel"]').scrollIntoView({ block: "center" }) ?? true`,
  );
  await shot("history");

  // 7. Escape: the mini bar in the saved corner. A session run from the bar keeps its summary
  // for the main view, which the tray's Mini Mode brings back.
  const placed = async () => {
    const g = await env.geometry(win.id);
    return { x: g.x, y: g.y, width: g.width };
  };
  await key("Escape");
  await waitFor(
    "the bar in the top-left corner",
    async () => JSON.stringify(await placed()) === JSON.stringify(BAR_LEFT),
  );
  await click("the bar's Start", `document.querySelector('.mini-bar__btn[aria-label="Start"]')`);
  await waitFor("the bar showing speech, with its recommendation row in place", () =>
    page(`(() => {
      const fill = document.querySelector('[data-testid="mini-level"]');
      const row = document.querySelector('[data-testid="mini-row"]');
      return Boolean(document.querySelector('.mini-bar__btn[aria-label="Stop"]')) &&
        parseFloat(fill.style.width) > 20 && row !== null && getComputedStyle(row).opacity === "1";
    })()`),
  );
  await shot("mini-bar");
  await waitFor("a counted second in the bar", () =>
    page(`document.querySelector('[data-testid="mini-timer"]')?.textContent !==
      ${JSON.stringify(`${Math.floor(both[1].durationSeconds / 60)}:${String(both[1].durationSeconds % 60).padStart(2, "0")}`)}`),
  );
  await click("the bar's Stop", `document.querySelector('.mini-bar__btn[aria-label="Stop"]')`);
  await waitFor("stopped in the bar", () =>
    page(`Boolean(document.querySelector('.mini-bar__btn[aria-label="Start"]'))`),
  );
  assert.equal(await page(`document.querySelector('[data-testid="session-summary"]')`), null);
  assert.equal((await history()).length, 2, "stored when the summary shows");
  await env.clickTray("Mini Mode");
  await waitFor("the window back", async () => (await env.geometry(win.id)).width === 420);
  const g = await env.geometry(win.id);
  assert.deepEqual(
    { x: g.x, y: g.y, height: g.height },
    { x: (SCREEN.width - 420) / 2, y: (SCREEN.height - 620) / 2, height: 620 },
  );
  await waitFor("the summary the bar kept", () => page(visible('[data-testid="session-summary"]')));
  assert.equal((await history()).length, 3);
  // Escape again, and the global Ctrl+Shift+M brings the window back.
  await key("Escape");
  await waitFor("the bar again", async () => (await env.geometry(win.id)).width === 280);
  await env.xdotool("key", "ctrl+shift+m");
  await waitFor("the window back by the shortcut", async () => {
    const now = await env.geometry(win.id);
    return now.width === 420 && now.height === 620;
  });

  // 8. The tray's Quit ends the program with 0. (Ending the WebDriver session first would end
  // the wrapper along with it.)
  await env.clickTray("Quit");
  const code = await waitFor("the program's exit", () =>
    readFile(exitFile, "utf8").catch(() => null),
  );
  assert.equal(code.trim(), "0");
});
