// The running program as a screen reader meets it, through the accessibility bus: the controls'
// names and roles, the level as a meter while someone speaks, and too loud said in the live
// region. The program is driven through the same bus, not through WebDriver.
import { test } from "node:test";
import assert from "node:assert/strict";
import { envForTest, waitFor } from "./harness.mjs";

test("a screen reader finds the controls, reads the level while speech plays, and hears too loud", async (t) => {
  const env = await envForTest(t, {
    display: 53,
    audio: true,
    accessibility: true,
  });
  // A low limit, so that the voice crosses it.
  await env.writeConfig({
    threshold: 10,
    selected_mic: "default",
    mini_mode_default: false,
    sound_alerts: false,
    mini_position: "top-right",
    window_x: null,
    window_y: null,
  });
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
  const leaves = [...document.querySelectorAll("body *")].filter((el) => {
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
