// One program per user session, desktops with and without a tray, the program's identity, and
// the window after a page crash in mini mode.
import { test, afterEach } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { access, mkdir, readdir, readFile, symlink, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { promisify } from "node:util";
import { BIN, Env, launchWithDriver, pageDrawn, steadyPixel, waitFor } from "./harness.mjs";

const run = promisify(execFile);
const DISPLAY = 44;
const DRIVER_PORT = 4944;

let env;
afterEach(async () => {
  await env?.stop();
  env = undefined;
});

const mapped = async (id) => (await env.geometry(id)).mapped;

async function quit(app) {
  await env.clickTray("Quit");
  return app.exited;
}

// Ends a program started through WebDriver with the tray's Quit (a page crash ends the
// WebDriver session, after which the driver no longer ends the program itself), then the driver.
async function endDriven() {
  await env.clickTray("Quit");
  await env.waitForNoInstance();
  await env.driver.deleteSession().catch(() => {});
  env.driver.process.kill("SIGTERM");
  await env.driver.process.exited;
  env.driver = undefined;
}

test("a second start presents the running window, hidden or as the mini bar, and ends with 0", async () => {
  env = await Env.start({ display: DISPLAY });
  const app = await env.launch();
  const id = app.window.id;

  for (const layout of ["normal", "mini bar"]) {
    if (layout === "mini bar") {
      // The page publishes its switch once it has loaded; the tray runs it.
      await pageDrawn(env, app);
      await env.clickTray("Mini Mode");
      await waitFor("the mini bar", async () => (await env.geometry(id)).width === 280, {
        timeout: 30000,
      });
    }
    await env.requestClose(id);
    await waitFor("the window hidden", async () => !(await mapped(id)));

    const second = env.spawn(BIN, ["--some-argument"]);
    assert.deepEqual(await second.exited, { code: 0, signal: null }, second.output);
    await waitFor(`the ${layout} shown again`, () => mapped(id));
    await waitFor("the window focused", async () => (await env.focusedWindow()) === id);
    const g = await env.geometry(id);
    assert.equal(g.width, layout === "mini bar" ? 280 : 420, `${layout} keeps its layout`);
    assert.ok(await env.instanceRunning());
  }
  assert.deepEqual(await quit(app), { code: 0, signal: null });
});

test("without a session bus the program starts on its own", async () => {
  env = await Env.start({ display: DISPLAY, trayHost: null });
  const app = await env.launch([], { DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent" });
  assert.ok(app.window.mapped);
  app.kill("SIGTERM");
  assert.deepEqual(await app.exited, { code: 0, signal: null });
});

test("a close request hides the window only while a tray shows the icon", async () => {
  env = await Env.start({ display: DISPLAY, trayHost: null });
  const app = await env.launch();
  const id = app.window.id;
  const windows = await env.watchWindows();

  // No tray host, as on stock GNOME: minimised, not hidden, and monitoring would go on.
  await env.requestClose(id);
  await waitFor("a request to minimise the window", () =>
    windows.events().some((e) => e.event === "iconify" && e.window === id),
  );
  assert.ok(await mapped(id), "still mapped");
  assert.ok(!windows.events().some((e) => e.event === "unmap" && e.window === id));

  // A StatusNotifier host appears: the item registers, and a close hides.
  const registered = env.trayRegistrations();
  await env.startTrayHost();
  await env.waitForTrayShown(registered);
  await env.requestClose(id);
  await waitFor("hidden with a StatusNotifier host", async () => !(await mapped(id)));
  // The host ends while the window is hidden: the window comes back rather than being lost.
  await env.stopTrayHost();
  await waitFor("shown again when the host ended", () => mapped(id));

  // An XEmbed tray: once it has embedded the fallback icon, a close hides.
  const tray = await env.startXEmbedTray();
  await waitFor("the icon embedded", () => env.embeddedTrayIcon());
  await env.requestClose(id);
  await waitFor("hidden with an XEmbed tray", async () => !(await mapped(id)));
  await tray.stop();
  await waitFor("shown again when the tray ended", () => mapped(id));

  await windows.stop();
  assert.deepEqual(await quit(app), { code: 0, signal: null });
});

test("the program's identity: window class and stored page data whatever the binary is named", async () => {
  env = await Env.start({ display: DISPLAY });
  const renamed = join(env.dir, "voice-meter");
  await symlink(BIN, renamed);
  const marker = `kept-${process.pid}`;

  let { driver, window } = await launchWithDriver(env, DRIVER_PORT);
  assert.deepEqual(window.wm_class, ["tonvela", "tonvela"]);
  await driver.execute(`localStorage.setItem("identity-check", arguments[0])`, [marker]);
  // Local storage reaches the disk a moment later; wait until it has.
  const dataDir = join(env.vars.XDG_DATA_HOME, "tonvela");
  await waitFor("the stored value on disk", async () => {
    for (const file of await readdir(dataDir, { recursive: true }).catch(() => [])) {
      const bytes = await readFile(join(dataDir, file)).catch(() => null);
      // Stored values may be kept as UTF-16 text.
      if (bytes?.includes(marker) || bytes?.includes(Buffer.from(marker, "utf16le"))) return true;
    }
    return false;
  });
  await endDriven();

  ({ driver, window } = await launchWithDriver(env, DRIVER_PORT, { bin: renamed }));
  const pid = await env.xdotool("getwindowpid", window.id);
  const started = (await readFile(`/proc/${pid}/cmdline`, "utf8")).split("\0")[0];
  assert.equal(started, renamed, "the program runs under its second name");
  assert.deepEqual(window.wm_class, ["tonvela", "tonvela"]);
  assert.equal(await driver.execute(`return localStorage.getItem("identity-check")`), marker);
  await endDriven();
});

test("a page crash in mini mode brings the page back in the normal window", async () => {
  env = await Env.start({ display: DISPLAY });
  // A reloaded page begins again with the calibration wizard: the test stays there throughout.
  const { driver, window } = await launchWithDriver(env, DRIVER_PORT, { wizard: true });
  const id = window.id;
  // A spot of the page's first view and its colour there, to know the page when it is back
  // (the crash ends the WebDriver session, so the page can only be seen on screen).
  // The page draws its first view once its fonts are in, which can be after it has loaded.
  const spot = await waitFor("the wizard's Next button", () =>
    driver.execute(`
      const b = [...document.querySelectorAll("button")].find((b) => b.textContent === "Next");
      if (!b) return null;
      const r = b.getBoundingClientRect();
      return { x: Math.round(r.x + 8), y: Math.round(r.y + r.height / 2) };`),
  );
  const pixelAtSpot = async () => {
    // The pointer away from the window, so that no hover changes the colour.
    await env.xdotool("mousemove", 0, 0);
    const g = await env.geometry(id);
    return JSON.stringify(await env.pixel(g.x + spot.x, g.y + spot.y));
  };
  const painted = await steadyPixel(driver, pixelAtSpot);
  await driver.execute("window.__toggleMiniMode()");
  await waitFor("the mini bar", async () => {
    const g = await env.geometry(id);
    return g.width === 280 && g.height === 44 && g.motif_decorations === 0;
  });

  const pid = Number(await env.xdotool("getwindowpid", id));
  const pageProcess = async () =>
    Number((await run("pgrep", ["-P", String(pid), "WebKitWebProces"])).stdout.trim());
  const first = await waitFor("the page's process", pageProcess);
  process.kill(first, "SIGKILL");
  await waitFor("a new page process", async () => {
    const now = await pageProcess().catch(() => 0);
    return now && now !== first;
  });
  const g = await waitFor("the normal window", async () => {
    const now = await env.geometry(id);
    return now.width === 420 && now.height === 620 && now.motif_decorations !== 0 && now;
  });
  assert.deepEqual(g.min, [200, 36]);
  await waitFor("the page drawn again", async () => (await pixelAtSpot()) === painted, {
    timeout: 30000,
  });
  await endDriven();
});

test("context menu: none on the page or a link; a text field keeps its editing items", async () => {
  env = await Env.start({ display: DISPLAY });
  const { driver, window } = await launchWithDriver(env, DRIVER_PORT);
  const rects = await driver.execute(`
    const link = Object.assign(document.createElement("a"), { href: "https://example.com/f.zip",
      textContent: "a linked file" });
    const field = Object.assign(document.createElement("input"), { type: "text", value: "words" });
    for (const el of [link, field]) {
      Object.assign(el.style, { position: "fixed", left: "20px", zIndex: 99, fontSize: "20px" });
      document.body.append(el);
    }
    link.style.top = "200px";
    field.style.top = "260px";
    window.__menuEvents = 0;
    addEventListener("contextmenu", () => window.__menuEvents++);
    const centre = (el) => { const r = el.getBoundingClientRect();
      return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) }; };
    return { link: centre(link), field: centre(field) };`);
  const rightClick = async ({ x, y }) => {
    const g = await env.geometry(window.id);
    await env.xdotool("mousemove", g.x + x, g.y + y, "click", "3");
  };

  for (const [i, spot] of [rects.link, { x: 300, y: 500 }].entries()) {
    await rightClick(spot);
    await waitFor("the page's contextmenu event", async () =>
      (await driver.execute("return window.__menuEvents")) === i + 1 ? true : null,
    );
    // The program handles the page's messages in order: once it has answered a command sent
    // after the event, it has also decided about the menu.
    assert.equal((await driver.invoke("get_config")).ok, true);
    assert.deepEqual(await env.openMenus(), [], `no menu at ${JSON.stringify(spot)}`);
  }

  await rightClick(rects.field);
  await waitFor("the text field's menu", async () => (await env.openMenus()).length > 0);
  await env.xdotool("key", "Escape");
  await waitFor("the menu closed", async () => (await env.openMenus()).length === 0);
  await endDriven();
});

test("tray icon folders left by ended runs are removed at start, others stay; a hang-up ends the program cleanly", async () => {
  env = await Env.start({ display: DISPLAY });
  const runtime = env.vars.XDG_RUNTIME_DIR;
  const ended = env.spawn("true");
  await ended.exited;
  const folders = {
    ended: join(runtime, `tonvela-tray-${ended.pid}-a1b2c3`),
    running: join(runtime, `tonvela-tray-${process.pid}-a1b2c3`),
    older: join(runtime, "tonvela-a1b2c3"),
  };
  for (const folder of Object.values(folders)) {
    await mkdir(folder);
    await writeFile(join(folder, "tonvela-tray.png"), "");
  }

  const app = await env.launch();
  const exists = (path) =>
    access(path).then(
      () => true,
      () => false,
    );
  assert.equal(await exists(folders.ended), false, "the ended run's folder is gone");
  assert.equal(await exists(folders.running), true, "a running process keeps its folder");
  assert.equal(await exists(folders.older), true, "a folder of unknown owner stays");
  const own = /'IconThemePath': <'([^']+)'>/.exec(await env.trayProperties())[1];
  assert.ok(own.startsWith(join(runtime, `tonvela-tray-${app.pid}-`)), own);
  // A hang-up (the terminal or session went away) ends the program like Quit.
  app.kill("SIGHUP");
  assert.deepEqual(await app.exited, { code: 0, signal: null });
  assert.equal(await exists(own), false, "ending removes the program's own folder");
});
