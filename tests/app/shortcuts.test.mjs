// Global shortcuts through the real binary: the page registers accelerator texts over the
// bridge, and presses made while another X client has the focus reach the page as
// "tonvela-host-event" events. X11 reports no release of a grabbed key, so only presses come.
import { test } from "node:test";
import assert from "node:assert/strict";
import { envForTest, launchWithDriver, waitFor } from "./harness.mjs";

const RECORD_EVENTS = `window.__hostEvents = [];
  window.addEventListener("tonvela-host-event", (e) => window.__hostEvents.push(e.detail));`;
const pressed = (shortcut) => ({
  type: "shortcut",
  shortcut,
  state: "Pressed",
});

test("presses reach the page while another client has the focus; refusals say why", async (t) => {
  const env = await envForTest(t, { display: 50 });
  const { driver, window: win } = await launchWithDriver(env, 4950);
  const events = () => driver.execute("return window.__hostEvents");
  const register = (shortcut) => driver.invoke("shortcut.register", { shortcut });
  // Whatever the page registered for itself is released; the combinations below are the test's.
  assert.deepEqual(await driver.invoke("shortcut.unregister_all"), {
    ok: true,
    value: null,
  });
  await driver.execute(RECORD_EVENTS);

  // Another program has the focus and holds Ctrl+Shift+J as its own shortcut.
  const other = await env.otherClient(["ctrl+shift+j"]);
  assert.deepEqual(other.granted, { "ctrl+shift+j": true });
  assert.equal(await env.focusedWindow(), other.window);
  assert.notEqual(other.window, win.id);

  assert.deepEqual(await register("CommandOrControl+Shift+M"), {
    ok: true,
    value: null,
  });
  const refusals = [
    ["Ctrl+Shift+M", /already registered/],
    ["Ctrl+Shift+J", /taken by another program/],
    ["Ctrl+Shift+Hyper", /unknown key name "Hyper"/],
    ["Ctrl+Shift+M+V", /two keys/],
    ["", /empty/],
  ];
  for (const [shortcut, says] of refusals) {
    const answer = await register(shortcut);
    assert.equal(answer.ok, false, shortcut);
    assert.match(answer.error, says, shortcut);
  }

  await env.xdotool("key", "ctrl+shift+m");
  await waitFor("the press in the page", async () => (await events()).length > 0);
  assert.deepEqual(await events(), [pressed("CommandOrControl+Shift+M")]);
  // The press went to the program's grab; the focus stayed where it was.
  assert.equal(await env.focusedWindow(), other.window);

  // Released combinations send nothing: M is pressed before K, and only K arrives.
  assert.deepEqual(await driver.invoke("shortcut.unregister_all"), {
    ok: true,
    value: null,
  });
  assert.deepEqual(await register("alt+f7"), { ok: true, value: null });
  await env.xdotool("key", "ctrl+shift+m");
  await env.xdotool("key", "alt+F7");
  await waitFor("the second press", async () => (await events()).length > 1);
  assert.deepEqual(await events(), [pressed("CommandOrControl+Shift+M"), pressed("alt+f7")]);
  await other.stop();
});

test("a page load gives up the shortcuts of the page before it", async (t) => {
  const env = await envForTest(t, { display: 50 });
  const { driver } = await launchWithDriver(env, 4950);
  await driver.invoke("shortcut.unregister_all");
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
