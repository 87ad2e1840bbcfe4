// The page's command bridge, mini-mode geometry, the tray's page script and links leaving the
// program, all through the real binary driven by WebDriver. Each test starts its own program in
// its own environment, so none depends on what another left behind.
import { test } from "node:test";
import assert from "node:assert/strict";
import { chmod, mkdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { SCREEN, envForTest, launchWithDriver, unnamedThreads, waitFor } from "./harness.mjs";

const DEFAULTS = {
  threshold: 70,
  selected_mic: "default",
  mini_mode_default: false,
  sound_alerts: false,
  mini_position: "top-right",
  window_x: null,
  window_y: null,
};
const BAR_RIGHT = { x: SCREEN.width - 280 - 16, y: 16, width: 280, height: 44 };
const CENTRED = {
  x: (SCREEN.width - 420) / 2,
  y: (SCREEN.height - 620) / 2,
  width: 420,
  height: 620,
};

async function start(t) {
  const env = await envForTest(t, { display: 36 });
  const opened = await installStandInBrowser(env);
  const { driver, window: win, program } = await launchWithDriver(env, 4936);
  const geometry = () => env.geometry(win.id);
  const openedAddresses = async () =>
    (await readFile(opened, "utf8").catch(() => "")).split("\n").filter(Boolean);
  return { env, driver, win, program, geometry, opened, openedAddresses };
}

// The default web browser of this private home: a script that records what it was given.
async function installStandInBrowser(env) {
  const opened = join(env.dir, "opened.txt");
  const apps = join(env.vars.XDG_DATA_HOME, "applications");
  await mkdir(apps, { recursive: true });
  const script = join(env.dir, "browser.sh");
  // It also notes the settings the program gives itself through its environment, which are
  // not meant for the programs it starts.
  const tuning =
    "GDK_GL WEBKIT_DISABLE_DMABUF_RENDERER WEBKIT_WEB_RENDER_DEVICE_FILE PULSE_LATENCY_MSEC " +
    "JSC_largeHeapSize";
  await writeFile(
    script,
    `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n` +
      `for v in ${tuning}; do eval "x=\\\${$v+set}"; [ -n "$x" ] && echo "$v" >> '${opened}.env'; done\n`,
  );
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
  return opened;
}

const box = (g) => ({ x: g.x, y: g.y, width: g.width, height: g.height });
const same = (a, b) => JSON.stringify(box(a)) === JSON.stringify(box(b));

async function hide(env, geometry, id) {
  await env.requestClose(id);
  await waitFor("the window hidden", async () => !(await geometry()).mapped);
}

test("commands and refusals over the bridge", async (t) => {
  const { env, driver, win, geometry } = await start(t);
  assert.deepEqual(await driver.invoke("get_config"), { ok: true, value: DEFAULTS });
  assert.deepEqual(await driver.invoke("get_config", {}), { ok: true, value: DEFAULTS });

  const refusals = [
    { message: { cmd: "delete_everything", args: {} }, names: ["delete_everything"] },
    {
      message: { cmd: "updater.check", args: { url: "https://elsewhere.example/t" } },
      names: ["updater.check"],
    },
    { message: { cmd: "shortcut.register", args: {} }, names: ["shortcut.register", "shortcut"] },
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
  // A save is carried out before its answer.
  assert.equal(await env.readConfig(), null, "refused saves write nothing");
  // A refused command that had acted would have sent its window requests before its answer, so
  // before the hide that follows; the X server carries out one program's requests in order.
  await hide(env, geometry, win.id);
  assert.deepEqual(box(await geometry()), before, "refused commands change nothing");
  await env.clickTray("Open");
  await waitFor("shown", async () => (await geometry()).mapped);

  // A record without a position keeps the one the host recorded.
  await env.moveWindow(win.id, 40, 30);
  await waitFor("the recorded corner", async () => (await env.readConfig())?.window_x === 40);
  const saved = await driver.invoke("save_config", {
    config: { threshold: 55.5, selected_mic: "usb-mic", mini_mode_default: true },
  });
  assert.deepEqual(saved, { ok: true, value: null });
  assert.deepEqual(await env.readConfig(), {
    ...DEFAULTS,
    threshold: 55.5,
    selected_mic: "usb-mic",
    mini_mode_default: true,
    window_x: 40,
    window_y: 30,
  });

  // Without a window manager the pinned state reaches the X property when the window maps, so
  // each change is looked at after a hide and a show.
  for (const value of [false, true]) {
    await hide(env, geometry, win.id);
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

test("the limit slider's own save goes through the host into the settings file", async (t) => {
  const { env, driver } = await start(t);
  // The user clicks the middle of the slider, then steps it up with the keyboard.
  const slider = await driver.findElement('input[type="range"]');
  await driver.call("POST", `/session/${driver.session}/element/${slider}/click`, {});
  await driver.call("POST", `/session/${driver.session}/element/${slider}/value`, {
    text: "\uE014\uE014\uE014",
  });
  const shown = Number(
    await driver.execute(`return document.querySelector('input[type="range"]').value`),
  );
  assert.notEqual(shown, DEFAULTS.threshold, "the slider moved");
  const saved = await waitFor(
    "the page's save in the settings file",
    async () => {
      const c = await env.readConfig();
      return c?.threshold === shown && c;
    },
    { timeout: 20000 },
  );
  assert.deepEqual(saved, { ...DEFAULTS, threshold: shown });
});

test("mini mode: the bar in its corner, the restore centred, a newer enter cancels a restore", async (t) => {
  const { env, driver, win, program, geometry } = await start(t);
  const right = BAR_RIGHT;
  assert.deepEqual(await driver.invoke("set_mini_mode", { active: true }), {
    ok: true,
    value: null,
  });
  let g = await waitFor("the bar", async () => {
    const now = await geometry();
    return same(now, right) && now;
  });
  assert.equal(g.motif_decorations, 0);
  assert.deepEqual(
    [g.min, g.max],
    [
      [280, 44],
      [280, 44],
    ],
  );

  // Only exactly "top-left" picks the left corner.
  const left = { x: 16, y: 16, width: 280, height: 84 };
  for (const [position, expect] of [
    ["Top-Left", { ...right, height: 84 }],
    ["top-left", left],
  ]) {
    await driver.invoke("set_mini_mode", { active: true, position, height: 84 });
    await waitFor(`the bar for ${position}`, async () => same(await geometry(), expect));
  }

  const t0 = Date.now();
  assert.deepEqual(await driver.invoke("set_mini_mode", { active: false, position: "top-left" }), {
    ok: true,
    value: null,
  });
  g = await waitFor("the restored window", async () => {
    const now = await geometry();
    return same(now, CENTRED) && now;
  });
  assert.ok(Date.now() - t0 >= 150, "the restore steps are spaced out");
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
    return c?.window_x === CENTRED.x && c?.window_y === CENTRED.y;
  });

  // The page hears that the restore has begun while it still runs, and entering again at that
  // moment stops it where it is: the bar stays a bar. Should the machine be so slow that the
  // page's answer comes only after the whole restore (the window was moved to the centre, the
  // restore's last step, before the newer enter), the attempt shows nothing and is made again.
  const watcher = await env.watchGeometry(win.id);
  let answeredDuringRestore = false;
  for (let attempt = 0; attempt < 3 && !answeredDuringRestore; attempt++) {
    await driver.invoke("set_mini_mode", { active: true });
    await waitFor("the bar", async () => same(await geometry(), right));
    const from = watcher.events.length;
    const threadsBefore = await unnamedThreads(program);
    const answer = await driver.executeAsync(`
      const host = window.webkit.messageHandlers.host;
      host.postMessage({ cmd: "set_mini_mode", args: { active: false } })
        .then(() => host.postMessage({ cmd: "set_mini_mode", args: { active: true } }))
        .then(() => done("entered"), (e) => done(String(e)));`);
    assert.equal(answer, "entered");
    // Whatever the restore's worker had still to do is handed to the main loop before the
    // worker ends; one more command goes round that loop after it.
    const workers = [...(await unnamedThreads(program))].filter((tid) => !threadsBefore.has(tid));
    await waitFor("the restore's worker to end", async () => {
      const now = await unnamedThreads(program);
      return workers.every((tid) => !now.has(tid));
    });
    assert.equal((await driver.invoke("get_config")).ok, true);
    assert.deepEqual(box(await geometry()), right, "no restore step after the newer enter");
    answeredDuringRestore = !watcher.events
      .slice(from)
      .some((e) => e.configure?.[0] === CENTRED.x && e.configure?.[1] === CENTRED.y);
  }
  await watcher.stop();
  assert.ok(answeredDuringRestore, "the answer to leaving came only after the restore had ended");

  await driver.invoke("set_mini_mode", { active: false });
  await waitFor("restored again", async () => (await geometry()).width === 420);

  // Entering while hidden shapes and places the window but leaves it hidden. GTK hands a hidden
  // window's size and place to the X server only when it maps it; its decorations go at once,
  // and a show in the same command would be seen with them.
  await hide(env, geometry, win.id);
  assert.deepEqual(await driver.invoke("set_mini_mode", { active: true }), {
    ok: true,
    value: null,
  });
  g = await waitFor("the hidden window undecorated", async () => {
    const now = await geometry();
    return now.motif_decorations === 0 && now;
  });
  assert.equal(g.mapped, false);
  await env.clickTray("Open");
  await waitFor("the bar shown", async () => {
    const now = await geometry();
    return now.mapped && same(now, right);
  });
  await driver.invoke("set_mini_mode", { active: false });
  await waitFor("restored at the end", async () => (await geometry()).width === 420);
});

test("tray Mini Mode runs the page's script, and only shows the window when nothing is published", async (t) => {
  const { env, driver, win, geometry } = await start(t);
  await driver.execute(`
    window.__trayCalls = 0;
    window.__toggleMiniMode = () => { window.__trayCalls += 1; };`);
  await env.clickTray("Mini Mode");
  await waitFor(
    "the script to run",
    async () => (await driver.execute("return window.__trayCalls")) === 1,
  );

  // Nothing published: the tray's script looks, finds nothing and does nothing else.
  await driver.execute(`
    window.__looked = 0;
    Object.defineProperty(window, "__toggleMiniMode", {
      configurable: true,
      get() { window.__looked += 1; return undefined; },
    });`);
  await hide(env, geometry, win.id);
  await env.clickTray("Mini Mode");
  await waitFor(
    "the script to look",
    async () => (await driver.execute("return window.__looked")) > 0,
  );
  await waitFor("shown", async () => (await geometry()).mapped);
  assert.equal(await driver.execute("return window.__trayCalls"), 1);
  assert.equal((await geometry()).width, 420, "nothing else changed");
});

test("addresses leave the program only as allowed web links, to the default browser", async (t) => {
  const { driver, opened, openedAddresses } = await start(t);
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
  // The program's own tuning (the audio transfer size; where OpenGL is software, as here, the
  // toolkit's and web engine's OpenGL settings) stays with the program.
  assert.equal(await readFile(`${opened}.env`, "utf8").catch(() => ""), "");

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

  // A navigation that no user started does not reach the browser. The page asks for a marker
  // address right after it (from a later task, so the host has decided on the navigation
  // before); once the marker has reached the browser, the scripted address would have too.
  const marker = await driver.executeAsync(`
    location.href = "https://example.com/scripted";
    setTimeout(() => setTimeout(() => window.webkit.messageHandlers.host
      .postMessage({ cmd: "opener.open_url", args: { url: "https://example.com/marker" } })
      .then(() => done("asked"), (e) => done(String(e)))));`);
  assert.equal(marker, "asked");
  await waitFor("the marker in the browser", async () => (await openedAddresses()).length >= 5);
  assert.deepEqual((await openedAddresses()).slice(2), [
    "https://example.com/link",
    "https://example.com/new",
    "https://example.com/marker",
  ]);
  assert.match(await driver.url(), /^tonvela:\/\/app\//);
  assert.equal((await driver.invoke("get_config")).ok, true, "the bridge still answers");
});

test("frames of other origins are not loaded; our own content in a frame may ask", async (t) => {
  const { driver } = await start(t);
  // A frame of our own holds a foreign frame: its load event waits until the foreign one has
  // been decided on and, if let in, loaded. A loaded foreign frame has a document of another
  // origin, which the page cannot reach; one refused keeps its empty document of our origin.
  // (A data: document is the foreign one that loads here without a network.)
  const seen = await driver.executeAsync(`
    const probe = "<script>webkit.messageHandlers.host.postMessage({ cmd: 'get_config' }).then(" +
      "() => parent.postMessage('answered', '*'), () => parent.postMessage('refused', '*'));<\/script>";
    const foreign = { data: "data:text/html," + encodeURIComponent(probe) };
    const holder = document.createElement("iframe");
    holder.srcdoc = Object.entries(foreign)
      .map(([id, src]) => '<iframe id="' + id + '" src="' + src + '"></iframe>').join("") + probe;
    const answered = new Promise((resolve) =>
      addEventListener("message", (e) => e.source === holder.contentWindow && resolve(e.data)));
    const loaded = new Promise((resolve) => holder.addEventListener("load", resolve, { once: true }));
    document.body.append(holder);
    Promise.all([answered, loaded]).then(([own]) => {
      const documents = {};
      for (const id of Object.keys(foreign)) {
        const d = holder.contentDocument.getElementById(id).contentDocument;
        documents[id] = d ? d.URL : "another origin";
      }
      done({ own, documents });
    });`);
  assert.deepEqual(seen, {
    own: "answered",
    documents: { data: "about:blank" },
  });
});

test("a document that is not our page gets no command run", async (t) => {
  const { env, driver } = await start(t);
  assert.equal((await driver.invoke("get_config")).ok, true);
  // The one other document the view may show: an empty one, of no origin of ours.
  await driver.execute(`location.href = "about:blank"`);
  await waitFor("the empty document", async () => (await driver.url()) === "about:blank");
  for (const [cmd, args] of [
    ["get_config", {}],
    ["save_config", { config: { ...DEFAULTS, threshold: 40 } }],
  ]) {
    const answer = await driver.invoke(cmd, args);
    assert.equal(answer.ok, false, `${cmd}: ${JSON.stringify(answer)}`);
    assert.match(answer.error, /only for the application's own page/);
  }
  assert.equal(await env.readConfig(), null, "the refused save wrote nothing");
});
