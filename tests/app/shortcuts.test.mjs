// Global shortcuts through the real binary: the page registers accelerator texts over the
// bridge, and presses made while another X client has the focus reach the page as
// "tonvela-host-event" events. X11 reports no release of a grabbed key, so only presses come.
import { test } from "node:test";
import assert from "node:assert/strict";
import { buttonByText, envForTest, launchWithDriver, skipSetup, waitFor } from "./harness.mjs";

const RECORD_EVENTS = `window.__hostEvents = [];
  window.addEventListener("tonvela-host-event", (e) => window.__hostEvents.push(e.detail));`;
const pressed = (shortcut) => ({
  type: "shortcut",
  shortcut,
  state: "Pressed",
});

// Presses `keys` while `other` has the focus until the press is taken by a grab and `done`
// holds. A press that reaches `other` found no grab yet (the page registers its shortcuts
// without telling anyone when it is done) and is made again.
async function pressUntil(env, other, keys, what, done) {
  for (;;) {
    const reached = other.keysReceived();
    await env.xdotool("key", keys);
    const outcome = await waitFor(what, async () =>
      (await done()) ? "done" : other.keysReceived() > reached ? "not grabbed" : null,
    );
    if (outcome === "done") return;
  }
}

test("presses reach the page while another client has the focus; refusals say why", async (t) => {
  const env = await envForTest(t, { display: 50 });
  const { driver, window: win } = await launchWithDriver(env, 4950);
  const events = () => driver.execute("return window.__hostEvents");
  const register = (shortcut) => driver.invoke("shortcut.register", { shortcut });
  await driver.execute(RECORD_EVENTS);

  // Another program has the focus and holds Ctrl+Shift+J as its own shortcut.
  const other = await env.otherClient(["ctrl+shift+j"]);
  assert.deepEqual(other.granted, { "ctrl+shift+j": true });
  assert.equal(await env.focusedWindow(), other.window);
  assert.notEqual(other.window, win.id);

  // The page's own mini shortcut: the press comes as the text the page registered.
  await pressUntil(env, other, "ctrl+shift+m", "the press in the page", async () =>
    Boolean((await events()).length),
  );
  assert.deepEqual(await events(), [pressed("CommandOrControl+Shift+M")]);
  // The press went to the program's grab; the focus stayed where it was.
  assert.equal(await env.focusedWindow(), other.window);

  // The page has registered both of its combinations (mini is the last); from here on the
  // combinations are the test's.
  assert.deepEqual(await driver.invoke("shortcut.unregister_all"), { ok: true, value: null });
  assert.deepEqual(await register("Ctrl+Shift+M"), { ok: true, value: null });
  const refusals = [
    ["CommandOrControl+Shift+M", /already registered \(as "Ctrl\+Shift\+M"\)/],
    ["Ctrl+Shift+J", /taken by another program/],
    ["Ctrl+Shift+Hyper", /unknown key name "Hyper"/],
    ["Ctrl+Shift+M+V", /two keys/],
    ["", /empty/],
    // An ordinary key would be taken from every program typed into.
    ["A", /needs Ctrl, Alt or Super/],
    ["Shift+Enter", /needs Ctrl, Alt or Super/],
  ];
  for (const [shortcut, says] of refusals) {
    const answer = await register(shortcut);
    assert.equal(answer.ok, false, shortcut);
    assert.match(answer.error, says, shortcut);
  }
  // A few grabs at most: seven more beside Ctrl+Shift+M, then no more.
  for (let n = 1; n <= 7; n += 1) {
    assert.deepEqual(await register(`Ctrl+Alt+${n}`), { ok: true, value: null }, `Ctrl+Alt+${n}`);
  }
  const past = await register("Ctrl+Alt+8");
  assert.equal(past.ok, false);
  assert.match(past.error, /holds 8 shortcuts already/);

  // Released combinations send nothing: M, no longer grabbed, reaches the other client, then
  // Alt+F7 reaches the page, and only Alt+F7.
  assert.deepEqual(await driver.invoke("shortcut.unregister_all"), { ok: true, value: null });
  assert.deepEqual(await register("alt+f7"), { ok: true, value: null });
  const reached = other.keysReceived();
  await env.xdotool("key", "ctrl+shift+m");
  await waitFor("M at the other client", () => other.keysReceived() > reached);
  await env.xdotool("key", "alt+F7");
  await waitFor("the second press", async () => (await events()).length > 1);
  assert.deepEqual(await events(), [pressed("CommandOrControl+Shift+M"), pressed("alt+f7")]);
  await other.stop();
});

test("a page load gives up the shortcuts of the page before it", async (t) => {
  const env = await envForTest(t, { display: 50 });
  const { driver } = await launchWithDriver(env, 4950);
  assert.deepEqual(await driver.invoke("shortcut.register", { shortcut: "Ctrl+Shift+K" }), {
    ok: true,
    value: null,
  });
  await driver.execute("window.__stale = true; location.reload();");
  await waitFor("the page again", () =>
    driver.execute(`return !window.__stale && document.readyState === "complete"`),
  );
  await driver.execute(RECORD_EVENTS);
  // Not "already registered": the combination was given up with the page that held it.
  assert.deepEqual(await driver.invoke("shortcut.register", { shortcut: "Ctrl+Shift+K" }), {
    ok: true,
    value: null,
  });
  const other = await env.otherClient();
  await env.xdotool("key", "ctrl+shift+k");
  await waitFor("the press in the new page", () =>
    driver.execute("return window.__hostEvents.length > 0"),
  );
  assert.deepEqual(await driver.execute("return window.__hostEvents"), [pressed("Ctrl+Shift+K")]);
  await other.stop();
});

test("the page's own shortcuts from another client: Ctrl+Shift+M switches mini mode and back; an override of mini alone keeps the default toggle", async (t) => {
  const env = await envForTest(t, { display: 50 });
  const { driver, window: win } = await launchWithDriver(env, 4950);
  const width = async () => (await env.geometry(win.id)).width;
  const other = await env.otherClient();
  assert.equal(await env.focusedWindow(), other.window);

  await pressUntil(env, other, "ctrl+shift+m", "the mini bar", async () => (await width()) === 280);
  await env.xdotool("key", "ctrl+shift+m");
  await waitFor("the main window again", async () => (await width()) === 420);

  await driver.execute(`localStorage.setItem("tonvela_shortcuts", JSON.stringify({ mini: "Ctrl+Alt+N" }));
    window.__stale = true; location.reload();`);
  await waitFor("the page again", () =>
    driver.execute(`return !window.__stale && document.readyState === "complete"`),
  );
  await skipSetup(driver);
  // Leaving the bar focused the program's window. A press that the reloaded page has not yet
  // grabbed must reach the other client, or it would not be seen and pressed again.
  await env.xdotool("windowfocus", other.window);
  await waitFor("the other client focused", async () => (await env.focusedWindow()) === other.window);
  await pressUntil(
    env,
    other,
    "ctrl+alt+n",
    "the mini bar by the stored combination",
    async () => (await width()) === 280,
  );
  // The page registers toggle before mini: both are in place now. Toggle kept its default;
  // the default mini combination is free.
  const toggle = await driver.invoke("shortcut.register", { shortcut: "Ctrl+Shift+V" });
  assert.match(toggle.error, /already registered \(as "CommandOrControl\+Shift\+V"\)/);
  assert.deepEqual(await driver.invoke("shortcut.register", { shortcut: "Ctrl+Shift+M" }), {
    ok: true,
    value: null,
  });
  await other.stop();
});

test("Ctrl+Shift+V from another client opens the warm-up when idle, and stops monitoring with its summary", async (t) => {
  const env = await envForTest(t, { display: 51, audio: true });
  const { driver } = await launchWithDriver(env, 4951);
  const page = (expression) => driver.execute(`return ${expression}`);
  const shown = (testid) =>
    page(`document.querySelector('[data-testid="${testid}"]') !== null`);
  const other = await env.otherClient();

  assert.equal(await shown("warmup"), false);
  await pressUntil(env, other, "ctrl+shift+v", "the warm-up", () =>
    shown("warmup"),
  );
  assert.equal(
    await page("document.querySelector('[data-testid=\"session-timer\"]')"),
    null,
  );

  // The warm-up's own button starts monitoring; a counted second makes a session worth a summary.
  await driver.execute(`${buttonByText("Start")}.click()`);
  await waitFor("a counted second", async () => {
    const timer = await page(
      `document.querySelector('[data-testid="session-timer"]')?.textContent ?? ""`,
    );
    return /^\d+:\d+$/.test(timer) && timer !== "00:00";
  });
  assert.equal(await shown("session-summary"), false);

  await env.xdotool("key", "ctrl+shift+v");
  await waitFor("monitoring stopped, with the summary", async () => {
    return (await shown("session-summary")) && !(await shown("session-timer"));
  });
  assert.equal(await shown("warmup"), false, "a stop opens no warm-up");
  await other.stop();
});
