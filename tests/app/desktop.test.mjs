// The window on a desktop with a window manager (openbox), which places a window shown again by
// its own rule unless told where, and frames it: where the window comes back, which place is
// recorded, and the mini bar's see-through corners where a compositing manager runs.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  BIN,
  DEFAULT_RECORD,
  SCREEN,
  envForTest,
  launchWithDriver,
  pageDrawn,
  waitFor,
} from "./harness.mjs";

// The mini bar's outer corner at the top-right of the screen; undecorated, so the window's own.
const BAR = { x: SCREEN.width - 280 - 16, y: 16 };
// The page's base colour, which the bar's corners showed over whatever lay under the window.
const BASE = [8, 12, 20];

const environment = (t, options = {}) =>
  envForTest(t, { display: 53, windowManager: "openbox", ...options });

async function launch(t, env) {
  const app = await env.launch();
  t.after(() => env.stopProcess(app));
  return app;
}

const geometryOf = (env, app) => env.geometry(app.window.id);
const placeOf = async (env, app) => {
  const g = await geometryOf(env, app);
  return { x: g.x, y: g.y, mapped: g.mapped };
};

async function hide(env, app) {
  await env.requestClose(app.window.id);
  await waitFor("the window hidden", async () => !(await geometryOf(env, app)).mapped);
}

async function quit(env, app) {
  await env.clickTray("Quit");
  assert.deepEqual(await app.exited, { code: 0, signal: null });
}

test("under a window manager the window comes back where it was hidden, and only the main window's place is recorded", async (t) => {
  const env = await environment(t);
  await env.writeConfig({ ...DEFAULT_RECORD });
  let app = await launch(t, env);
  await pageDrawn(env, app);

  // The user drags the window somewhere; the window manager frames it there.
  await env.moveWindow(app.window.id, 300, 200);
  const moved = await waitFor("the window moved", async () => {
    const p = await placeOf(env, app);
    return p.x !== app.window.x && p.mapped && p;
  });
  const recorded = await waitFor("the place recorded", async () => {
    const c = await env.readConfig();
    return c?.window_x != null && c;
  });

  // Hidden by a close, then shown by the tray's Open and by a second start alike.
  const showAgain = {
    "the tray's Open": () => env.clickTray("Open"),
    "a second start": async () => {
      const second = env.spawn(BIN, []);
      assert.deepEqual(await second.exited, { code: 0, signal: null }, second.output);
    },
  };
  for (const [how, show] of Object.entries(showAgain)) {
    await hide(env, app);
    await show();
    await waitFor(`shown by ${how}`, async () => (await geometryOf(env, app)).mapped);
    assert.deepEqual(await placeOf(env, app), moved, `where it was hidden, after ${how}`);
  }

  // The mini bar stands in its corner; its place is not the main window's, neither when it
  // moves there nor when it is closed, so a start after a Quit from the bar opens the main
  // window where it was.
  await env.clickTray("Mini Mode");
  await waitFor("the mini bar in its corner", async () => {
    const g = await geometryOf(env, app);
    return g.width === 280 && g.x === BAR.x && g.y === BAR.y;
  });
  await hide(env, app);
  // The tray's answer comes from the main loop, after the window events that came before it.
  await env.trayMenu();
  assert.deepEqual(await env.readConfig(), recorded);
  await env.clickTray("Open");
  await waitFor("the bar shown again in its corner", async () => {
    const g = await geometryOf(env, app);
    return g.mapped && g.width === 280 && g.x === BAR.x && g.y === BAR.y;
  });
  await quit(env, app);
  assert.deepEqual(await env.readConfig(), recorded);

  app = await launch(t, env);
  assert.deepEqual(
    await placeOf(env, app),
    moved,
    "the next start opens where the main window was",
  );
  await quit(env, app);
});

test("the mini bar's corners are see-through where a compositing manager runs, and as before where none does", async (t) => {
  const env = await environment(t);
  await env.writeConfig({ ...DEFAULT_RECORD });
  // The bar's top-left corner lies outside its rounded shape: only the bar's faint glow is
  // drawn there, over the page's base colour or, where the window is see-through, over the
  // screen under it.
  const barCorner = async (app) => {
    await pageDrawn(env, app);
    await env.clickTray("Mini Mode");
    const g = await waitFor("the mini bar in its corner", async () => {
      const now = await geometryOf(env, app);
      return now.width === 280 && now.x === BAR.x && now.y === BAR.y && now;
    });
    // The page draws the bar after the window has taken its shape: read the corner once the
    // green start button shows, when two reads agree.
    await waitFor("the bar drawn", async () => {
      const [r, green, b] = await env.pixel(g.x + 16, g.y + 22);
      return green > 150 && green > r && green > b;
    });
    let last = null;
    const corner = await waitFor("a steady corner", async () => {
      const now = JSON.stringify(await env.pixel(g.x + 1, g.y + 1));
      const same = now === last;
      last = now;
      return same && JSON.parse(now);
    });
    return { depth: g.depth, corner };
  };
  const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 40);

  let app = await launch(t, env);
  const opaque = await barCorner(app);
  await quit(env, app);
  assert.equal(opaque.depth, 24, "no alpha channel without a compositing manager");
  assert.ok(near(opaque.corner, BASE), `the page's dark base: ${opaque.corner}`);

  const compositor = await env.startCompositor();
  t.after(() => compositor.stop());
  app = await launch(t, env);
  const seeThrough = await barCorner(app);
  await quit(env, app);
  assert.equal(seeThrough.depth, 32, "a window with an alpha channel");
  // What the screen shows there without the window: the compositing manager's grey backdrop.
  const under = await env.pixel(BAR.x + 1, BAR.y + 1);
  assert.ok(!near(under, BASE), `a backdrop that tells the two apart: ${under}`);
  assert.ok(near(seeThrough.corner, under), `${seeThrough.corner} shows ${under}`);
});

test("mini mode while the calibration wizard shows brings the working bar; a click on it brings the wizard back", async (t) => {
  const env = await environment(t);
  await env.writeConfig({ ...DEFAULT_RECORD });
  const { driver, window } = await launchWithDriver(env, 4953, {
    wizard: true,
  });
  const page = (expression) => driver.execute(`return ${expression}`);
  await waitFor("the wizard", () => page(`document.body.textContent.includes("Welcome to")`));

  await env.clickTray("Mini Mode");
  const bar = await waitFor("the bar in its corner", async () => {
    const g = await env.geometry(window.id);
    return g.width === 280 && g.x === BAR.x && g.y === BAR.y && g;
  });
  await waitFor("the bar's own view", () =>
    page(`document.querySelector('[data-testid="mini-bar"]') !== null`),
  );
  assert.equal(await page(`document.body.textContent.includes("Welcome to")`), false);

  // A click on the bar's level strip leaves mini mode: the wizard is back in the full window.
  await env.xdotool("mousemove", bar.x + 140, bar.y + 22, "click", "1");
  await waitFor("the normal window", async () => (await env.geometry(window.id)).width === 420);
  await waitFor("the wizard again", () => page(`document.body.textContent.includes("Welcome to")`));
});
