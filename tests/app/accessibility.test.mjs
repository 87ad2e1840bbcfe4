// The running program as a screen reader meets it, through the accessibility bus: the controls'
// names and roles, the level as a meter while someone speaks, and too loud said in the live
// region. The program is driven through the same bus, not through WebDriver.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  DEFAULT_RECORD,
  buttonByText,
  envForTest,
  launchWithDriver,
  skipSetup,
  startMonitoring,
  waitFor,
} from "./harness.mjs";

test("a screen reader finds the controls, reads the level while speech plays, and hears too loud", async (t) => {
  const env = await envForTest(t, {
    display: 53,
    audio: true,
    accessibility: true,
  });
  // A low limit, so that the voice crosses it.
  await env.writeConfig({ ...DEFAULT_RECORD, threshold: 10, window_x: null, window_y: null });
  const app = await env.launch();
  const tree = () => env.accessibleTree(app.pid);
  const find = (nodes, role, name) =>
    nodes.find(
      (n) =>
        n.role === role &&
        (name instanceof RegExp ? name.test(n.name) : n.name === name),
    );
  const press = (name) =>
    waitFor(`"${name}" pressed`, () => env.pressAccessible(app.pid, name), {
      timeout: 60000,
    });

  await press("Skip Setup");
  const main = await waitFor(
    "the main view",
    async () => {
      const nodes = await tree();
      // The saved limit comes in after the first frame.
      return find(nodes, "slider", "Limit: 10") ? nodes : null;
    },
    { timeout: 60000 },
  );
  for (const [role, name] of [
    ["push button", "Start"],
    ["push button", "Mini Mode"],
    ["push button", "Export CSV"],
    ["push button", "Settings"],
    ["push button", "Privacy"],
    ["slider", "Limit: 10"],
    ["level bar", "Voice level"],
  ])
    assert.ok(
      find(main, role, name),
      `no ${role} "${name}" in ${JSON.stringify(main.map((n) => [n.role, n.name]))}`,
    );
  const region = main.find((n) => n.live === "polite");
  assert.ok(region, "a polite live region");

  await press("Start");
  await press("Start");
  await waitFor(
    "monitoring",
    async () => find(await tree(), "push button", "Stop"),
    { timeout: 60000 },
  );
  const speech = await env.playSpeech();
  t.after(() => speech.stop());
  // The meter carries the level and its zone in words.
  const meter = await waitFor(
    "the meter's value",
    async () => {
      const m = find(await tree(), "level bar", "Voice level");
      return m && m.value > 0 && /^\d+, \S/.test(m.valuetext ?? "") ? m : null;
    },
    { timeout: 60000 },
  );
  assert.equal(String(meter.value), meter.valuetext.split(",")[0]);
  // Speech above a limit of 10 is too loud: the live region says so.
  await waitFor(
    "too loud said",
    async () => {
      const live = (await tree()).find((n) => n.live === "polite");
      return live && /Too loud|Alert level/.test(live.text ?? live.name)
        ? live
        : null;
    },
    { timeout: 60000 },
  );
});

// Run in the page: texts cut off by their box, standing out of the window, or lying on one
// another. Texts that end in an ellipsis by design (one-line names) are left out.
const LAYOUT_FAULTS = `
  const width = document.documentElement.clientWidth;
  // Only the top layer is seen: an open card covers the view beneath it.
  const scope = [...document.querySelectorAll(".overlay")].pop() ?? document.body;
  const leaves = [...scope.querySelectorAll("*")].filter((el) => {
    if (el.closest("[hidden], .sr-only, [aria-hidden=true]")) return false;
    const own = [...el.childNodes].some((n) => n.nodeType === 3 && n.nodeValue.trim());
    const r = el.getBoundingClientRect();
    return own && r.width > 0 && r.height > 0;
  });
  const faults = [];
  const name = (el) => el.className?.baseVal ?? el.className ?? el.tagName;
  for (const el of leaves) {
    const r = el.getBoundingClientRect();
    const cs = getComputedStyle(el);
    if (r.left < -1 || r.right > width + 1) faults.push("out of the window: " + name(el));
    if (cs.textOverflow !== "ellipsis" && el.scrollWidth > el.clientWidth + 1 &&
        cs.overflowX !== "visible") faults.push("cut off: " + name(el));
  }
  for (let i = 0; i < leaves.length; i++)
    for (let j = i + 1; j < leaves.length; j++) {
      const [a, b] = [leaves[i], leaves[j]];
      if (a.contains(b) || b.contains(a)) continue;
      const p = a.getBoundingClientRect(), q = b.getBoundingClientRect();
      const x = Math.min(p.right, q.right) - Math.max(p.left, q.left);
      const y = Math.min(p.bottom, q.bottom) - Math.max(p.top, q.top);
      if (x > 1 && y > 1) faults.push("overlap: " + name(a) + " / " + name(b));
    }
  return faults;
`;

test("with the desktop's text at 1.5 times its size, no text is cut off or overlaps", async (t) => {
  const env = await envForTest(t, { display: 53, audio: true });
  // The toolkit's own text-scaling knob: its text resolution becomes 144 dpi.
  env.vars.GDK_DPI_SCALE = "1.5";
  const { driver } = await launchWithDriver(env, 4953, { wizard: true });
  const faults = async (state) => {
    // Read once what is laid out after two frames.
    await driver.executeAsync("requestAnimationFrame(() => requestAnimationFrame(() => done()))");
    const found = await driver.execute(LAYOUT_FAULTS);
    assert.deepEqual(found, [], state);
  };
  // The scale reaches the page's texts and not its boxes.
  const sizes = await driver.execute(`
    const h = document.querySelector(".wizard__title");
    return [getComputedStyle(h).fontSize, document.documentElement.clientWidth];`);
  assert.deepEqual(sizes, ["30px", 420]);
  await faults("wizard");
  await skipSetup(driver);
  await faults("main view");
  for (const [link, close] of [
    ["Settings", "Close"],
    ["Privacy", "Close"],
  ]) {
    await driver.execute(`${buttonByText(link)}.click()`);
    await waitFor(link, () => driver.execute(`return document.querySelector(".overlay") !== null`));
    await faults(link);
    await driver.execute(
      `[...document.querySelectorAll(".overlay button")].find((b) => (b.getAttribute("aria-label") ?? b.textContent) === ${JSON.stringify(close)}).click()`,
    );
    await waitFor(`${link} closed`, () =>
      driver.execute(`return document.querySelector(".overlay") === null`),
    );
  }
  const speech = await env.playSpeech();
  t.after(() => speech.stop());
  await startMonitoring(driver);
  await waitFor("a session second", () =>
    driver.execute(
      `const t = document.querySelector('[data-testid="session-timer"]');
       return t !== null && t.textContent !== "00:00"`,
    ),
  );
  await faults("running");
  await driver.execute(`${buttonByText("Stop")}.click()`);
  await waitFor("the summary", () =>
    driver.execute(`return document.querySelector('[data-testid="summary-score"]') !== null`),
  );
  await faults("summary");
  await driver.execute(`${buttonByText("Done")}.click()`);
  await driver.execute(`${buttonByText("Mini Mode")}.click()`);
  await waitFor("the mini bar in its window", async () => {
    const size = await driver.execute(
      `return document.querySelector('[data-testid="mini-bar"]') && [innerWidth, innerHeight]`,
    );
    return size && size[1] < 100;
  });
  await faults("mini bar");
});
