// The main window's life without WebDriver: where it opens, how moves and closes are recorded,
// the tray menu over D-Bus, and how the process ends.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { access, readFile } from "node:fs/promises";
import { join } from "node:path";
import { execFile, spawn } from "node:child_process";
import { promisify } from "node:util";
import { BIN, Env, SCREEN, sleep, waitFor } from "./harness.mjs";

const run = promisify(execFile);

const DEFAULT_RECORD = {
  threshold: 70,
  selected_mic: "default",
  mini_mode_default: false,
  sound_alerts: false,
  mini_position: "top-right",
};

let env;
before(async () => {
  env = await Env.start({ display: 30 });
});
after(async () => {
  await env?.stop();
});

async function quit(app) {
  await env.clickTray("Quit");
  return Promise.race([app.exited, sleep(5000).then(() => ({ code: "still running after Quit" }))]);
}

const geometryOf = async (app) => env.geometry(app.window.id);
const placed = (g) => ({ x: g.x, y: g.y, width: g.width, height: g.height, mapped: g.mapped });

test("first start: manifest window, tray menu, no settings file until a move; close hides, Open shows, Quit ends with 0", async () => {
  const app = await env.launch();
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

  // Showing the window is not a move: the folder exists, the file does not.
  await sleep(500);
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
  await env.requestClose(g.id);
  await waitFor("the window hidden", async () => !(await geometryOf(app)).mapped);
  assert.equal(app.exitCode, null, "still running");
  assert.equal((await env.trayMenu()).length, 3);
  assert.deepEqual(await env.readConfig(), { ...DEFAULT_RECORD, window_x: 310, window_y: 205 });

  await env.clickTray("Open");
  await waitFor("the window shown again", async () => (await geometryOf(app)).mapped);
  await waitFor("the window focused", async () => (await env.focusedWindow()) === g.id);
  assert.deepEqual(placed(await geometryOf(app)), {
    x: 310,
    y: 205,
    width: 420,
    height: 620,
    mapped: true,
  });

  // A tray host's middle click (the one click a StatusNotifier item receives) shows it too.
  await env.requestClose(g.id);
  await waitFor("hidden again", async () => !(await geometryOf(app)).mapped);
  await env.traySecondaryActivate();
  await waitFor("shown by the item's click", async () => (await geometryOf(app)).mapped);

  assert.deepEqual(await quit(app), { code: 0, signal: null });
  await assert.rejects(access(themePath), "the tray icon's folder is removed at Quit");
});

test("start-up: no display is fatal with a clear text; a missing runtime folder still gives a tray", async () => {
  const failed = await new Promise((resolve) => {
    const child = spawn(BIN, [], { env: { ...env.vars, DISPLAY: ":29999" } });
    let err = "";
    child.stderr.on("data", (c) => (err += c));
    child.on("exit", (code) => resolve({ code, err }));
  });
  assert.notEqual(failed.code, 0);
  assert.match(failed.err, /tonvela: cannot start: .*display/);

  const app = await env.launch([], { XDG_RUNTIME_DIR: join(env.dir, "no-such-folder") });
  const props = await env.trayProperties();
  const themePath = /'IconThemePath': <'([^']+)'>/.exec(props)[1];
  assert.ok(themePath.startsWith(env.vars.XDG_CACHE_HOME), themePath);
  assert.deepEqual(await quit(app), { code: 0, signal: null });
});

test("start-up restore of the saved corner", async (t) => {
  const cases = [
    { name: "both coordinates on the screen", x: 500, y: 300, expect: [500, 300] },
    { name: "only window_x saved", x: 500, y: null, expect: [20, 20] },
    { name: "a corner on no monitor", x: 5000, y: 4000, expect: [20, 20] },
    { name: "a negative corner off the screen", x: -900, y: 10, expect: [20, 20] },
    // Saved in physical pixels, placed in logical ones: the same physical corner comes back.
    { name: "a corner saved at scale 2", x: 600, y: 400, expect: [600, 400], scale: 2 },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      await env.writeConfig({ ...DEFAULT_RECORD, window_x: c.x, window_y: c.y });
      const app = await env.launch([], c.scale ? { GDK_SCALE: String(c.scale) } : {});
      const g = await waitFor("the window mapped", async () => {
        const now = await geometryOf(app);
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
      assert.deepEqual(await quit(app), { code: 0, signal: null });
    });
  }
});

test("tray Mini Mode runs the page's switch, also while hidden; Quit during the restore ends with 0", async () => {
  await env.writeConfig({ ...DEFAULT_RECORD });
  const app = await env.launch();
  // The page publishes its switch once its script has run.
  await sleep(1500);
  await env.requestClose(app.window.id);
  await waitFor("the window hidden", async () => !(await geometryOf(app)).mapped);

  await env.clickTray("Mini Mode");
  const bar = { x: SCREEN.width - 280 - 16, y: 16, width: 280, height: 44, mapped: true };
  await waitFor("the mini bar", async () => {
    const g = placed(await geometryOf(app));
    return JSON.stringify(g) === JSON.stringify(bar) && g;
  });
  const g = await geometryOf(app);
  assert.equal(g.motif_decorations, 0, "the bar has no decorations");
  assert.deepEqual(
    [g.min, g.max],
    [
      [280, 44],
      [280, 44],
    ],
  );
  assert.ok(g.state.includes("_NET_WM_STATE_ABOVE"));
  await waitFor(
    "the bar's corner recorded",
    async () => (await env.readConfig())?.window_x === bar.x,
  );

  // Leave, and quit as soon as the restore has begun (its first steps lift the bar's size
  // limits): the worker is then still sleeping between its later steps.
  await env.clickTray("Mini Mode");
  await waitFor("the restore under way", async () => (await geometryOf(app)).max[0] !== 280, {
    interval: 5,
  });
  assert.deepEqual(await quit(app), { code: 0, signal: null });
});

test("XEmbed tray (no StatusNotifier host): a left or right click shows and focuses the window and opens the menu", async (t) => {
  await env.stopTrayHost();
  t.after(() => env.startTrayHost());
  await env.writeConfig({ ...DEFAULT_RECORD });
  env.spawn("trayer", [
    "--edge",
    "bottom",
    "--align",
    "right",
    "--widthtype",
    "pixel",
    "--width",
    "64",
    "--height",
    "32",
    "--SetDockType",
    "false",
    "--SetPartialStrut",
    "false",
  ]);
  await sleep(500);
  const app = await env.launch();
  const icon = await waitFor("the icon in the tray", () => env.embeddedTrayIcon());
  for (const button of [1, 3]) {
    await env.requestClose(app.window.id);
    await waitFor("hidden", async () => !(await geometryOf(app)).mapped);
    await env.xdotool(
      "mousemove",
      icon.x + Math.floor(icon.width / 2),
      icon.y + Math.floor(icon.height / 2),
      "click",
      button,
    );
    await waitFor(`shown by button ${button}`, async () => (await geometryOf(app)).mapped);
    await waitFor("focused", async () => (await env.focusedWindow()) === app.window.id);
    const menus = await waitFor("the menu", async () => {
      const open = await env.openMenus();
      return open.some((m) => m.width > 50 && m.height > 50) && open;
    });
    assert.ok(menus.length > 0);
    await env.xdotool("key", "Escape");
    await waitFor("the menu closed", async () => (await env.openMenus()).length === 0);
  }
  assert.deepEqual(await quit(app), { code: 0, signal: null });
});

test("a crashed page process is replaced: the page comes back and answers the tray", async () => {
  await env.writeConfig({ ...DEFAULT_RECORD });
  const app = await env.launch();
  const webProcess = async () =>
    Number((await run("pgrep", ["-P", String(app.pid), "WebKitWebProces"])).stdout.trim());
  const first = await waitFor("the page's process", webProcess);
  await sleep(1500);
  process.kill(first, "SIGKILL");
  await waitFor("a new page process", async () => {
    const now = await webProcess().catch(() => 0);
    return now && now !== first;
  });
  // Only a page that loaded again has published the switch that the tray's script calls.
  await waitFor(
    "the mini bar from the reloaded page",
    async () => {
      await env.clickTray("Mini Mode");
      await sleep(400);
      return (await geometryOf(app)).width === 280;
    },
    { timeout: 15000, interval: 200 },
  );
  assert.deepEqual(await quit(app), { code: 0, signal: null });
});
