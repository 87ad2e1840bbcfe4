// The main window's life without WebDriver: where it opens, how moves and closes are recorded,
// the tray menu over D-Bus, and how the process ends. Each test has an environment of its own
// (settings, X server, session bus), so none depends on what another left behind.
import { test } from "node:test";
import assert from "node:assert/strict";
import { access, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { execFile, spawn } from "node:child_process";
import { promisify } from "node:util";
import { BIN, DEFAULT_RECORD, SCREEN, envForTest, pageDrawn, waitFor } from "./harness.mjs";

const run = promisify(execFile);

const BAR = { x: SCREEN.width - 280 - 16, y: 16, width: 280, height: 44, mapped: true };
const CENTRED = { x: (SCREEN.width - 420) / 2, y: (SCREEN.height - 620) / 2 };
// What GTK's default theme paints where the web view draws nothing: the view has no page.
const GTK_WINDOW_BACKGROUND = "f6f5f4";

const environment = (t, options = {}) => envForTest(t, { display: 30, ...options });

// Starts the program; whatever happens in the test, it does not outlive it.
async function launch(t, env, args = [], vars = {}) {
  const app = await env.launch(args, vars);
  t.after(() => env.stopProcess(app));
  return app;
}

// Quit from the tray, and how the process ended.
async function quit(env, app, click = () => env.clickTray("Quit")) {
  let timer;
  const late = new Promise((resolve) => {
    timer = setTimeout(() => resolve({ code: "still running 30 s after Quit" }), 30000);
  });
  await click();
  const ended = await Promise.race([app.exited, late]);
  clearTimeout(timer);
  return ended;
}

const geometryOf = async (env, app) => env.geometry(app.window.id);
const placed = (g) => ({ x: g.x, y: g.y, width: g.width, height: g.height, mapped: g.mapped });

async function hide(env, app) {
  await env.requestClose(app.window.id);
  await waitFor("the window hidden", async () => !(await geometryOf(env, app)).mapped);
}

// The page has drawn itself: its script has run (the page's root is empty until it does), so
// the switch that the tray's script calls is published.
// What the window shows stays on screen until it is drawn again: hiding and showing it makes
// GTK draw it from what the web view holds now.
async function redraw(env, app) {
  await hide(env, app);
  await env.clickTray("Open");
  await waitFor("the window shown", async () => (await geometryOf(env, app)).mapped);
}

const webProcesses = async (app) =>
  (
    await run("pgrep", ["-P", String(app.pid), "WebKitWebProces"]).catch(() => ({ stdout: "" }))
  ).stdout
    .split("\n")
    .filter(Boolean)
    .map(Number);

test("first start: manifest window, tray menu, no settings file until a move; close hides, Open shows, Quit ends with 0", async (t) => {
  const env = await environment(t);
  const app = await launch(t, env);
  const g = app.window;
  assert.deepEqual(placed(g), { x: 20, y: 20, width: 420, height: 620, mapped: true });
  assert.equal(g.title, "Tonvela");
  assert.deepEqual(g.min, [200, 36]);
  assert.ok(g.state.includes("_NET_WM_STATE_ABOVE"), `pinned above: ${g.state}`);
  assert.notEqual(g.motif_decorations, 0, "decorated");
  await waitFor("the window focused at start", async () => (await env.focusedWindow()) === g.id);

  const menu = await env.trayMenu();
  assert.deepEqual(
    menu.map((i) => [i.label, i.enabled]),
    [
      ["Open", true],
      ["Mini Mode", true],
      ["Quit", true],
    ],
  );
  const props = await env.trayProperties();
  assert.match(props, /'Title': <'Tonvela'>/);
  const themePath = /'IconThemePath': <'([^']+)'>/.exec(props)[1];
  const iconName = /'IconName': <'([^']+)'>/.exec(props)[1];
  const png = await readFile(join(themePath, `${iconName}.png`));
  assert.equal(png.subarray(1, 4).toString(), "PNG", "the tray icon file is a PNG");

  // Showing the window is not a move: the folder exists, the file does not. The X events of the
  // showing were waiting for the program before the tray calls above, which its main loop
  // answered, so they have been handled.
  await access(env.configDir);
  assert.equal(await env.readConfig(), null);

  // A drag (the window moved by someone else than the program) is recorded.
  await env.moveWindow(g.id, 300, 200);
  await waitFor("the moved corner in the settings file", async () => {
    const c = await env.readConfig();
    return c?.window_x === 300 && c?.window_y === 200;
  });
  assert.deepEqual(await env.readConfig(), { ...DEFAULT_RECORD, window_x: 300, window_y: 200 });

  await env.moveWindow(g.id, 310, 205);
  await waitFor("the second move", async () => (await env.readConfig())?.window_x === 310);

  // Close: hidden, not destroyed, corner recorded; the process and the tray stay.
  await hide(env, app);
  assert.equal(app.exitCode, null, "still running");
  assert.equal((await env.trayMenu()).length, 3);
  assert.deepEqual(await env.readConfig(), { ...DEFAULT_RECORD, window_x: 310, window_y: 205 });

  await env.clickTray("Open");
  await waitFor("the window shown again", async () => (await geometryOf(env, app)).mapped);
  await waitFor("the window focused", async () => (await env.focusedWindow()) === g.id);
  assert.deepEqual(placed(await geometryOf(env, app)), {
    x: 310,
    y: 205,
    width: 420,
    height: 620,
    mapped: true,
  });

  // A tray host's middle click (the one click a StatusNotifier item receives) shows it too.
  await hide(env, app);
  await env.traySecondaryActivate();
  await waitFor("shown by the item's click", async () => (await geometryOf(env, app)).mapped);

  assert.deepEqual(await quit(env, app), { code: 0, signal: null });
  await assert.rejects(access(themePath), "the tray icon's folder is removed at Quit");
});

test("start-up: no display is fatal with a clear text; a missing runtime folder still gives a tray", async (t) => {
  const env = await environment(t);
  const failed = await new Promise((resolve) => {
    const child = spawn(BIN, [], { env: { ...env.vars, DISPLAY: ":29999" } });
    let err = "";
    child.stderr.on("data", (c) => (err += c));
    child.on("exit", (code) => resolve({ code, err }));
  });
  assert.notEqual(failed.code, 0);
  assert.match(failed.err, /tonvela: cannot start: .*display/);

  const app = await launch(t, env, [], { XDG_RUNTIME_DIR: join(env.dir, "no-such-folder") });
  const props = await env.trayProperties();
  const themePath = /'IconThemePath': <'([^']+)'>/.exec(props)[1];
  assert.ok(themePath.startsWith(env.vars.XDG_CACHE_HOME), themePath);
  assert.deepEqual(await quit(env, app), { code: 0, signal: null });
});

test("start-up restore of the saved corner", async (t) => {
  const env = await environment(t);
  const cases = [
    { name: "both coordinates on the screen", x: 500, y: 300, expect: [500, 300] },
    { name: "only window_x saved", x: 500, y: null, expect: [20, 20] },
    { name: "a corner on no monitor", x: 5000, y: 4000, expect: [20, 20] },
    { name: "a negative corner off the screen", x: -900, y: 10, expect: [20, 20] },
    // On the screen, but with nearly all of the window beyond its far edges: moved in until
    // half of it shows.
    {
      name: "a corner near the screen's far corner",
      x: SCREEN.width - 10,
      y: SCREEN.height - 10,
      expect: [SCREEN.width - 210, SCREEN.height - 310],
    },
    // Saved in physical pixels, placed in logical ones: the same physical corner comes back.
    // (At scale 2 the screen is 640 × 400 logical pixels, so a corner lower than 90 of them
    // would leave less than half of the 620-high window on it.)
    { name: "a corner saved at scale 2", x: 600, y: 100, expect: [600, 100], scale: 2 },
  ];
  for (const c of cases) {
    await t.test(c.name, async (st) => {
      await env.writeConfig({ ...DEFAULT_RECORD, window_x: c.x, window_y: c.y });
      const app = await launch(st, env, [], c.scale ? { GDK_SCALE: String(c.scale) } : {});
      const g = await waitFor("the window mapped", async () => {
        const now = await geometryOf(env, app);
        return now.mapped && now;
      });
      assert.deepEqual([g.x, g.y], c.expect);
      if (c.scale) {
        // A move is recorded in physical pixels as well.
        await env.moveWindow(g.id, 100, 60);
        await waitFor(
          "the physical corner",
          async () => (await env.readConfig())?.window_x === 100,
        );
        assert.equal((await env.readConfig()).window_y, 60);
      }
      assert.deepEqual(await quit(env, app), { code: 0, signal: null });
    });
  }
});

test("tray Mini Mode runs the page's switch, also while hidden; Quit during the restore ends with 0", async (t) => {
  const env = await environment(t);
  // Quit must come while the restore's worker still sleeps between its steps. On a machine so
  // slow that the restore ended first (the window reached the centre, its last step, before the
  // program was gone), the attempt shows nothing and is made again with a new start.
  let quitDuringRestore = false;
  for (let attempt = 0; attempt < 3 && !quitDuringRestore; attempt++) {
    await env.writeConfig({ ...DEFAULT_RECORD });
    const app = await launch(t, env);
    await pageDrawn(env, app);
    await hide(env, app);
    const recorded = await env.readConfig();

    await env.clickTray("Mini Mode");
    // One read for place, size and hints: a second read may come after the recommendation row
    // has made the bar taller, a second after it showed.
    const g = await waitFor("the mini bar", async () => {
      const now = await geometryOf(env, app);
      return JSON.stringify(placed(now)) === JSON.stringify(BAR) && now;
    });
    assert.equal(g.motif_decorations, 0, "the bar has no decorations");
    assert.deepEqual(
      [g.min, g.max],
      [
        [280, 44],
        [280, 44],
      ],
    );
    assert.ok(g.state.includes("_NET_WM_STATE_ABOVE"));
    // The bar's corner is not the main window's place: the close's record stays. (The tray's
    // answer comes from the main loop, after the window events that came before it.)
    await env.trayMenu();
    assert.deepEqual(await env.readConfig(), recorded);

    // Leave, and quit as soon as the restore has begun: the X server reports its second step,
    // which lifts the bar's size limits, as it happens.
    const clickQuit = await env.trayClicker("Quit");
    const watcher = await env.watchGeometry(app.window.id);
    // Its timer runs from here, through the tray click, the restore and Quit.
    const destroyed = watcher.next("the window destroyed", (e) => e.destroyed, 60000);
    const lifted = watcher.next("the restore under way", (e) => e.hints?.[1][0] === 0);
    await env.clickTray("Mini Mode");
    await lifted;
    assert.deepEqual(await quit(env, app, clickQuit), { code: 0, signal: null });
    await destroyed;
    quitDuringRestore = !watcher.events.some(
      (e) => e.configure?.[0] === CENTRED.x && e.configure?.[1] === CENTRED.y,
    );
  }
  assert.ok(quitDuringRestore, "Quit came only after the restore had ended");
});

test("XEmbed tray (no StatusNotifier host): a left or right click shows and focuses the window and opens the menu", async (t) => {
  const env = await environment(t, { trayHost: null });
  await env.writeConfig({ ...DEFAULT_RECORD });
  const tray = await env.startXEmbedTray();
  t.after(() => tray.stop());
  const app = await launch(t, env);
  const icon = await waitFor("the icon in the tray", () => env.embeddedTrayIcon());
  for (const button of [1, 3]) {
    await hide(env, app);
    await env.xdotool(
      "mousemove",
      icon.x + Math.floor(icon.width / 2),
      icon.y + Math.floor(icon.height / 2),
      "click",
      button,
    );
    await waitFor(`shown by button ${button}`, async () => (await geometryOf(env, app)).mapped);
    await waitFor("focused", async () => (await env.focusedWindow()) === app.window.id);
    await waitFor("the menu", async () =>
      (await env.openMenus()).some((m) => m.width > 50 && m.height > 50),
    );
    await env.xdotool("key", "Escape");
    await waitFor("the menu closed", async () => (await env.openMenus()).length === 0);
  }
  assert.deepEqual(await quit(env, app), { code: 0, signal: null });
});

// The OpenGL driver's files mapped into a process.
async function glDriversIn(pid) {
  const maps = await readFile(`/proc/${pid}/maps`, "utf8");
  return [...new Set(maps.match(/\S*(?:_dri\.so|libGLX_mesa|libEGL_mesa|libLLVM)\S*/g) ?? [])];
}

// A start with Mesa forced onto its software renderer, whatever the machine has, once the page
// has drawn.
async function softwareGlStart(t, env) {
  const app = await launch(t, env, [], { LIBGL_ALWAYS_SOFTWARE: "1" });
  await pageDrawn(env, app);
  return app;
}

test("where OpenGL runs on the CPU, the window's process never loads the driver, and the page draws", async (t) => {
  const env = await environment(t);
  await env.writeConfig({ ...DEFAULT_RECORD });
  const app = await softwareGlStart(t, env);
  assert.deepEqual(await glDriversIn(app.pid), []);
  assert.deepEqual(await quit(env, app), { code: 0, signal: null });
});

test("a start draws as the renderer the last start found says, and a stale answer is put right for the next start", async (t) => {
  const env = await environment(t);
  await env.writeConfig({ ...DEFAULT_RECORD });
  const memo = join(env.vars.XDG_CACHE_HOME, "tonvela", "gl-renderer");
  const kept = async () => (await readFile(memo, "utf8")).match(/^renderer (.*)$/m)?.[1];

  // The first start has nothing kept: it asks the driver and keeps the answer.
  let app = await softwareGlStart(t, env);
  assert.match(await kept(), /^llvmpipe/);
  assert.deepEqual(await quit(env, app), { code: 0, signal: null });

  // As if the machine had had a GPU at the last start: the next start draws through OpenGL
  // at once (the toolkit loads the driver for it), and the probe puts the answer right.
  await writeFile(memo, (await readFile(memo, "utf8")).replace(/^renderer .*$/m, "renderer Stand-in GPU"));
  app = await softwareGlStart(t, env);
  assert.notDeepEqual(await glDriversIn(app.pid), []);
  await waitFor("the kept answer put right", async () => /^llvmpipe/.test(await kept()));
  assert.deepEqual(await quit(env, app), { code: 0, signal: null });

  app = await softwareGlStart(t, env);
  assert.deepEqual(await glDriversIn(app.pid), []);
  assert.deepEqual(await quit(env, app), { code: 0, signal: null });
});

test("a crashed page process is replaced: the page comes back and answers the tray", async (t) => {
  const env = await environment(t);
  await env.writeConfig({ ...DEFAULT_RECORD });
  const app = await launch(t, env);
  await pageDrawn(env, app);
  const [first] = await webProcesses(app);
  process.kill(first, "SIGKILL");
  await waitFor("a new page process", async () => {
    const now = await webProcesses(app);
    return now.length > 0 && !now.includes(first);
  });
  // The crashed page's picture was dropped before the new process started.
  await redraw(env, app);
  await pageDrawn(env, app);
  await env.clickTray("Mini Mode");
  await waitFor("the mini bar from the reloaded page", async () => {
    return (await geometryOf(env, app)).width === 280;
  });
  assert.deepEqual(await quit(env, app), { code: 0, signal: null });
});

test("a page that crashes again within ten seconds of its restart is left alone, and the program stays usable", async (t) => {
  const env = await environment(t);
  // The host compares the second crash's time with the restart's, both as it handles them: the
  // restart comes after the first kill, the second crash before the window shows no page. When
  // those two moments of this test lie ten seconds apart or more (a very slow machine), the
  // attempt shows nothing and is made again with a new start.
  let within = false;
  for (let attempt = 0; attempt < 3 && !within; attempt++) {
    await env.writeConfig({ ...DEFAULT_RECORD });
    const app = await launch(t, env);
    await pageDrawn(env, app);
    const [first] = await webProcesses(app);
    const firstKill = performance.now();
    process.kill(first, "SIGKILL");
    const second = await waitFor("the restarted page's process", async () => {
      const now = await webProcesses(app);
      return now.length > 0 && !now.includes(first) && now[0];
    });
    // The restarted page is in the view, so its loss shows as a window without a page.
    await redraw(env, app);
    await pageDrawn(env, app);
    process.kill(second, "SIGKILL");
    await redraw(env, app);
    await waitFor("the window without a page", async () => {
      const c = await env.windowColours(app.window.id);
      return c.count === 1 && c.only === GTK_WINDOW_BACKGROUND;
    });
    within = performance.now() - firstKill < 10000;
    if (within) {
      assert.deepEqual(await webProcesses(app), [], "no page process started again");
      // The tray still works: the window hides and shows, and Quit ends the program.
      await redraw(env, app);
      assert.deepEqual(await webProcesses(app), []);
    }
    assert.deepEqual(await quit(env, app), { code: 0, signal: null });
  }
  assert.ok(within, "the second crash never came within ten seconds of the restart");
});
