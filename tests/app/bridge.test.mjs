// The page's command bridge, mini-mode geometry, the tray's page script and links leaving the
// program, all through the real binary driven by WebDriver.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { chmod, mkdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { Env, SCREEN, launchWithDriver, sleep, waitFor } from "./harness.mjs";

let env;
let driver;
let win;
let opened; // file the stand-in browser appends every address it is asked to open to

before(async () => {
  env = await Env.start({ display: 36 });
  await installStandInBrowser();
  ({ driver, window: win } = await launchWithDriver(env, 4936));
});
after(async () => {
  await env?.stop();
});

// The default web browser of this private home: a script that records what it was given.
async function installStandInBrowser() {
  opened = join(env.dir, "opened.txt");
  const apps = join(env.vars.XDG_DATA_HOME, "applications");
  await mkdir(apps, { recursive: true });
  const script = join(env.dir, "browser.sh");
  await writeFile(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  await chmod(script, 0o755);
  await writeFile(
    join(apps, "stand-in-browser.desktop"),
    [
      "[Desktop Entry]",
      "Type=Application",
      "Name=Stand-in browser",
      `Exec=${script} %u`,
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;",
      "",
    ].join("\n"),
  );
  await mkdir(env.vars.XDG_CONFIG_HOME, { recursive: true });
  await writeFile(
    join(env.vars.XDG_CONFIG_HOME, "mimeapps.list"),
    [
      "[Default Applications]",
      "x-scheme-handler/http=stand-in-browser.desktop",
      "x-scheme-handler/https=stand-in-browser.desktop",
      "",
    ].join("\n"),
  );
}

const openedAddresses = async () =>
  (await readFile(opened, "utf8").catch(() => "")).split("\n").filter(Boolean);

const geometry = () => env.geometry(win.id);
const box = (g) => ({ x: g.x, y: g.y, width: g.width, height: g.height });

test("commands and refusals over the bridge", async () => {
  const defaults = {
    threshold: 70,
    selected_mic: "default",
    mini_mode_default: false,
    sound_alerts: false,
    mini_position: "top-right",
    window_x: null,
    window_y: null,
  };
  assert.deepEqual(await driver.invoke("get_config"), { ok: true, value: defaults });
  assert.deepEqual(await driver.invoke("get_config", {}), { ok: true, value: defaults });

  const refusals = [
    { message: { cmd: "delete_everything", args: {} }, names: ["delete_everything"] },
    { message: { cmd: "updater.check", args: {} }, names: ["updater.check"] },
    { message: { cmd: "set_mini_mode", args: {} }, names: ["set_mini_mode", "active"] },
    { message: { cmd: "set_mini_mode", args: { active: "yes" } }, names: ["active"] },
    { message: { cmd: "set_always_on_top", args: {} }, names: ["set_always_on_top", "value"] },
    {
      message: { cmd: "save_config", args: { config: { threshold: 50, mini_mode_default: true } } },
      names: ["save_config", "selected_mic"],
    },
    { message: { cmd: "get_config", args: [] }, names: ["get_config"] },
    { message: { args: {} }, names: ["cmd"] },
    { message: "get_config", names: ["cmd"] },
  ];
  const before = box(await geometry());
  for (const { message, names } of refusals) {
    const answer = await driver.post(message);
    assert.equal(answer.ok, false, JSON.stringify(message));
    for (const name of names)
      assert.ok(answer.error.includes(name), `${answer.error} names ${name}`);
  }
  assert.deepEqual(box(await geometry()), before, "refused commands change nothing");
  assert.equal(await env.readConfig(), null, "refused saves write nothing");

  // A record without a position keeps the one the host recorded.
  await env.moveWindow(win.id, 40, 30);
  await waitFor("the recorded corner", async () => (await env.readConfig())?.window_x === 40);
  const saved = await driver.invoke("save_config", {
    config: { threshold: 55.5, selected_mic: "usb-mic", mini_mode_default: true },
  });
  assert.deepEqual(saved, { ok: true, value: null });
  assert.deepEqual(await env.readConfig(), {
    threshold: 55.5,
    selected_mic: "usb-mic",
    mini_mode_default: true,
    sound_alerts: false,
    mini_position: "top-right",
    window_x: 40,
    window_y: 30,
  });

  // Without a window manager the pinned state reaches the X property when the window maps, so
  // each change is looked at after a hide and a show.
  for (const value of [false, true]) {
    await env.requestClose(win.id);
    await waitFor("hidden", async () => !(await geometry()).mapped);
    assert.deepEqual(await driver.invoke("set_always_on_top", { value }), {
      ok: true,
      value: null,
    });
    await env.clickTray("Open");
    const g = await waitFor("shown", async () => {
      const now = await geometry();
      return now.mapped && now;
    });
    assert.equal(g.state.includes("_NET_WM_STATE_ABOVE"), value, `pinned ${value}`);
  }
});

test("mini mode: the bar in its corner, the restore centred, a newer enter cancels a restore", async () => {
  const right = { x: SCREEN.width - 280 - 16, y: 16, width: 280, height: 44 };
  assert.deepEqual(await driver.invoke("set_mini_mode", { active: true }), {
    ok: true,
    value: null,
  });
  let g = await waitFor("the bar", async () => {
    const now = await geometry();
    return JSON.stringify(box(now)) === JSON.stringify(right) && now;
  });
  assert.equal(g.motif_decorations, 0);
  assert.deepEqual(
    [g.min, g.max],
    [
      [280, 44],
      [280, 44],
    ],
  );
  await waitFor("the bar's corner recorded", async () => {
    const c = await env.readConfig();
    return c?.window_x === right.x && c?.window_y === right.y;
  });

  // Only exactly "top-left" picks the left corner.
  const left = { x: 16, y: 16, width: 280, height: 84 };
  for (const [position, expect] of [
    ["Top-Left", { ...right, height: 84 }],
    ["top-left", left],
  ]) {
    await driver.invoke("set_mini_mode", { active: true, position, height: 84 });
    await waitFor(`the bar for ${position}`, async () => {
      return JSON.stringify(box(await geometry())) === JSON.stringify(expect);
    });
  }

  const t0 = Date.now();
  assert.deepEqual(await driver.invoke("set_mini_mode", { active: false, position: "top-left" }), {
    ok: true,
    value: null,
  });
  const answeredIn = Date.now() - t0;
  const centred = {
    x: (SCREEN.width - 420) / 2,
    y: (SCREEN.height - 620) / 2,
    width: 420,
    height: 620,
  };
  g = await waitFor("the restored window", async () => {
    const now = await geometry();
    return JSON.stringify(box(now)) === JSON.stringify(centred) && now;
  });
  assert.ok(Date.now() - t0 >= 150, "the restore steps are spaced out");
  assert.ok(answeredIn < Date.now() - t0, "the command answered before the restore ended");
  assert.notEqual(g.motif_decorations, 0, "decorations are back");
  assert.deepEqual(
    [g.min, g.max],
    [
      [200, 36],
      [0, 0],
    ],
  );
  await waitFor("the centred corner recorded", async () => {
    const c = await env.readConfig();
    return c?.window_x === centred.x && c?.window_y === centred.y;
  });

  // Entering again while the restore is still running: the bar stays a bar.
  await driver.invoke("set_mini_mode", { active: false });
  await driver.invoke("set_mini_mode", { active: true });
  await sleep(600);
  assert.deepEqual(box(await geometry()), right);

  await driver.invoke("set_mini_mode", { active: false });
  await waitFor("restored again", async () => (await geometry()).width === 420);

  // Entering while hidden shapes and places the window but leaves it hidden.
  await env.requestClose(win.id);
  await waitFor("hidden", async () => !(await geometry()).mapped);
  assert.deepEqual(await driver.invoke("set_mini_mode", { active: true }), {
    ok: true,
    value: null,
  });
  await sleep(300);
  assert.equal((await geometry()).mapped, false);
  await env.clickTray("Open");
  await waitFor("the bar shown", async () => {
    const now = await geometry();
    return now.mapped && JSON.stringify(box(now)) === JSON.stringify(right);
  });
  await driver.invoke("set_mini_mode", { active: false });
  await waitFor("restored at the end", async () => (await geometry()).width === 420);
});

test("tray Mini Mode runs the page's script, and only shows the window when nothing is published", async () => {
  await driver.execute(`
    window.__pageToggle = window.__toggleMiniMode;
    window.__trayCalls = 0;
    window.__toggleMiniMode = () => { window.__trayCalls += 1; };`);
  await env.clickTray("Mini Mode");
  await waitFor(
    "the script to run",
    async () => (await driver.execute("return window.__trayCalls")) === 1,
  );

  await driver.execute("delete window.__toggleMiniMode");
  await env.requestClose(win.id);
  await waitFor("hidden", async () => !(await geometry()).mapped);
  await env.clickTray("Mini Mode");
  await waitFor("shown", async () => (await geometry()).mapped);
  assert.equal(await driver.execute("return window.__trayCalls"), 1);
  assert.equal((await geometry()).width, 420, "nothing else changed");
  await driver.execute("window.__toggleMiniMode = window.__pageToggle");
});

test("addresses leave the program only as allowed web links, to the default browser", async () => {
  const cases = [
    { url: "https://example.com/open", ok: true },
    { url: "http://example.org/a?b=c", ok: true },
    { url: "javascript:alert(1)", ok: false },
    { url: "file:///etc/passwd", ok: false },
    { url: "https:///no-host", ok: false },
    // Allowed, but no program here handles phone links: the launch's own error comes back.
    { url: "tel:5551234", ok: false, launchError: true },
  ];
  for (const { url, ok, launchError = false } of cases) {
    const answer = await driver.invoke("opener.open_url", { url });
    assert.equal(answer.ok, ok, `${url}: ${JSON.stringify(answer)}`);
    if (!ok) {
      assert.equal(/not allowed/.test(answer.error), !launchError, `${url}: ${answer.error}`);
      assert.match(answer.error, launchError ? /^opener\.open_url: \S/ : /\S/);
    }
  }
  const refusedArgs = await driver.invoke("opener.open_url", { url: 42 });
  assert.equal(refusedArgs.ok, false);
  await waitFor("the browser to be asked", async () => (await openedAddresses()).length === 2);
  assert.deepEqual(await openedAddresses(), [
    "https://example.com/open",
    "http://example.org/a?b=c",
  ]);

  // Links the user follows in the page go to the browser; the view stays on our page.
  await driver.execute(`
    for (const [id, href, target] of [["same", "https://example.com/link", ""],
                                       ["blank", "https://example.com/new", "_blank"],
                                       ["local", "file:///etc/hosts", ""]]) {
      const a = document.createElement("a");
      a.id = id; a.href = href; a.textContent = id; if (target) a.target = target;
      a.style.display = "block";
      document.body.prepend(a);
    }`);
  for (const id of ["same", "blank", "local"]) await driver.click(`#${id}`);
  await waitFor("the followed links", async () => (await openedAddresses()).length === 4);
  // A navigation that no user started does not reach the browser.
  await driver.execute(`location.href = "https://example.com/scripted"`);
  await sleep(500);
  assert.deepEqual((await openedAddresses()).slice(2), [
    "https://example.com/link",
    "https://example.com/new",
  ]);
  assert.match(await driver.url(), /^tonvela:\/\/app\//);
  assert.equal((await driver.invoke("get_config")).ok, true, "the bridge still answers");
});

test("frames of other origins are not loaded, so only our page reaches the bridge", async () => {
  const heard = await driver.executeAsync(`
    const heard = [];
    addEventListener("message", (e) => heard.push(String(e.data)));
    const probe = "<script>parent.postMessage('loaded', '*');" +
      "webkit.messageHandlers.host.postMessage({cmd: 'get_config'}).then(" +
      "() => parent.postMessage('answered', '*'), (e) => parent.postMessage('refused', '*'));<\/script>";
    for (const src of ["data:text/html," + encodeURIComponent(probe), "https://example.com/frame"]) {
      const frame = document.createElement("iframe");
      frame.src = src;
      document.body.append(frame);
    }
    // Our own content in a frame keeps our origin and may ask.
    const own = document.createElement("iframe");
    own.srcdoc = probe;
    document.body.append(own);
    setTimeout(() => done(heard.sort()), 1500);`);
  assert.deepEqual(heard, ["answered", "loaded"]);
});
