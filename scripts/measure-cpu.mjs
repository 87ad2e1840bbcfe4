// CPU and memory of the program against pavucontrol's input meter for the same microphone, in
// the same time windows of one run. Started by scripts/measure-cpu.sh, which installs what is
// missing and builds the program; see there for the options.
//
// The program is driven as a user would drive the shipped build (no WebDriver): a click on
// Start, the tray's "Mini Mode" item, the window's close button, the tray's "Open".

import { execFile } from "node:child_process";
import { mkdir, readFile, readdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { parseArgs, promisify } from "node:util";
import { deflateSync } from "node:zlib";
import { Env, sleep, waitFor } from "../tests/app/harness.mjs";

const run = promisify(execFile);
// The application tests' X11 client: window lookups, paint watching.
const X11_PY = join(import.meta.dirname, "..", "tests", "app", "x11.py");

const { values: opt } = parseArgs({
  options: {
    display: { type: "string", default: "60" },
    seconds: { type: "string", default: "15" },
    repeats: { type: "string", default: "3" },
    settle: { type: "string", default: "4" },
    screenshots: { type: "string" },
    perf: { type: "string" },
    paints: { type: "boolean", default: false },
    env: { type: "string", multiple: true, default: [] },
    signal: { type: "string", default: "speech" },
    phases: { type: "string", default: "idle,main,mini,hidden" },
    launches: { type: "string", default: "6" },
    floor: { type: "boolean", default: false },
  },
});
const SECONDS = Number(opt.seconds);
const REPEATS = Number(opt.repeats);
const SETTLE_MS = Number(opt.settle) * 1000;
const PHASES = new Set(opt.phases.split(","));
// Only the timed starts: no speech, no pavucontrol, none of the CPU phases.
const STARTUP_ONLY = PHASES.size === 1 && PHASES.has("startup");
const appVars = Object.fromEntries(
  opt.env.map((kv) => [
    kv.slice(0, kv.indexOf("=")),
    kv.slice(kv.indexOf("=") + 1),
  ]),
);

const GOALS = {
  "main view": { ratio: 12 },
  "mini bar": { ratio: 5 },
  hidden: { ratio: 3 },
  idle: { percent: 0.5 },
};
const PSS_GOAL_MB = 250;
// The reference page (ui/bench/floor), measured after the program in the same run: the key
// that chooses what the page redraws (none: the window hidden), what that is, and the
// program's phase whose goal it bounds.
const FLOOR_BIN = process.env.TONVELA_FLOOR_BIN;
const BARE_BIN = process.env.TONVELA_BARE_BIN;
const FLOOR_PHASES = [
  {
    phase: "reads only",
    key: "0",
    text: "reads the analyser every display frame, redraws nothing",
    bounds: null,
  },
  {
    phase: "+ strip",
    key: "1",
    text: "and redraws a strip the size of the mini bar's level fill, 30 a second",
    bounds: "mini bar",
  },
  {
    phase: "+ area",
    key: "2",
    text: "and redraws a flat picture the size of one main-view repaint, 30 a second",
    bounds: "main view",
  },
  {
    phase: "floor hidden",
    key: null,
    text: "hidden: reads at the worker's pace, redraws nothing",
    bounds: "hidden",
  },
];
const FIRST_PAINT_GOAL_MS = 500; // a warm start, to the wizard's first painted frame
const START_GREEN = [0x76, 0xff, 0x03]; // --zone-good, the Start button's face
const BG_BASE = [0x08, 0x0c, 0x14]; // --bg-base, the page's background

// ---- process trees, CPU and PSS from /proc ----

const TICKS = Number((await run("getconf", ["CLK_TCK"])).stdout.trim());

async function processTable() {
  const table = new Map();
  for (const name of await readdir("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = await readFile(`/proc/${name}/stat`, "utf8");
      const close = stat.lastIndexOf(")");
      const comm = stat.slice(stat.indexOf("(") + 1, close);
      const f = stat.slice(close + 2).split(" ");
      table.set(Number(name), {
        comm,
        ppid: Number(f[1]),
        ticks: Number(f[11]) + Number(f[12]),
        start: Number(f[19]),
      });
    } catch {
      // gone meanwhile
    }
  }
  return table;
}

function tree(table, root) {
  const out = new Map();
  const walk = (pid) => {
    const p = table.get(pid);
    if (!p) return;
    out.set(pid, p);
    for (const [child, c] of table) if (c.ppid === pid) walk(child);
  };
  walk(root);
  return out;
}

// Total and per process name, in MB.
async function pssMB(table, pids) {
  let kb = 0;
  const byName = {};
  for (const pid of pids) {
    try {
      const text = await readFile(`/proc/${pid}/smaps_rollup`, "utf8");
      const one = Number(/^Pss:\s+(\d+)/m.exec(text)?.[1] ?? 0);
      kb += one;
      const name = table.get(pid)?.comm ?? "?";
      byName[name] = (byName[name] ?? 0) + one / 1024;
    } catch {
      // gone meanwhile
    }
  }
  return { total: kb / 1024, byName };
}

// CPU of each tree over the same window, as % of one core; a process that started during the
// window counts from its start (it was not there before).
async function measureWindow(roots, seconds) {
  const before = await processTable();
  const t0 = process.hrtime.bigint();
  await sleep(seconds * 1000);
  const after = await processTable();
  const wall = Number(process.hrtime.bigint() - t0) / 1e9;
  const result = {};
  for (const [label, root] of Object.entries(roots)) {
    const now = tree(after, root);
    let ticks = 0;
    const perProcess = {};
    for (const [pid, p] of now) {
      const old = before.get(pid);
      const d = old && old.start === p.start ? p.ticks - old.ticks : p.ticks;
      ticks += d;
      perProcess[p.comm] = (perProcess[p.comm] ?? 0) + (100 * d) / TICKS / wall;
    }
    const memory = await pssMB(after, now.keys());
    result[label] = {
      cpu: (100 * ticks) / TICKS / wall,
      perProcess,
      pss: memory.total,
      pssByName: memory.byName,
    };
  }
  return result;
}

// ---- the screen ----

async function capture(env, id, png) {
  const ppm = join(env.dir, "shot.ppm");
  await env.x11("shot", id, ppm);
  const file = await readFile(ppm);
  // P6 header: magic, width, height, maxval, each followed by one whitespace.
  const m = /^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(
    file.subarray(0, 64).toString("latin1"),
  );
  const image = {
    width: Number(m[1]),
    height: Number(m[2]),
    data: file.subarray(m[0].length),
  };
  if (png) await writeFile(png, encodePng(image));
  return image;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// An RGB image as PNG (no ImageMagick needed).
function encodePng({ width, height, data }) {
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, "latin1");
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 2, 0, 0, 0], 8); // 8-bit RGB
  const raw = Buffer.alloc(height * (1 + width * 3));
  for (let y = 0; y < height; y++)
    data.copy(raw, y * (1 + width * 3) + 1, y * width * 3, (y + 1) * width * 3);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", ihdr),
    chunk("IDAT", deflateSync(raw)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// The centre of the Start button: the widest run of its green, which no other idle view uses.
function findStart(image) {
  let best = null;
  for (let y = 0; y < image.height; y++) {
    let run = 0;
    for (let x = 0; x <= image.width; x++) {
      const i = 3 * (y * image.width + x);
      const hit =
        x < image.width &&
        image.data[i] === START_GREEN[0] &&
        image.data[i + 1] === START_GREEN[1] &&
        image.data[i + 2] === START_GREEN[2];
      if (hit) run++;
      else {
        if (run >= 40 && (!best || run > best.run))
          best = { run, x: x - run / 2, y };
        run = 0;
      }
    }
  }
  return best;
}

// Whether the corner shows the page's own background, which the wizard's layer dims.
function pageBackgroundShows(image) {
  const i = 3 * (4 * image.width + 4);
  return BG_BASE.every((v, k) => image.data[i + k] === v);
}

// The idle main view runs past the window's foot: the user scrolls down to the controls.
async function scrollDown(env, win) {
  const g = await env.geometry(win.id);
  const x = Math.round(g.x + g.width / 2);
  const y = Math.round(g.y + g.height / 2);
  await env.xdotool(
    "mousemove",
    x,
    y,
    "click",
    "--repeat",
    "10",
    "--delay",
    "20",
    "5",
  );
  await env.xdotool("mousemove", 1270, 790);
}

async function clickStart(env, win) {
  const spot = await waitFor(
    "the Start button",
    async () => {
      await scrollDown(env, win);
      return findStart(await capture(env, win.id));
    },
    { timeout: 30000, interval: 500 },
  );
  const g = await env.geometry(win.id);
  await env.xdotool(
    "mousemove",
    Math.round(g.x + spot.x),
    Math.round(g.y + spot.y),
  );
  await env.xdotool("click", "1");
  await env.xdotool("mousemove", 1270, 790); // no hover look while measuring
}

// From idle, Start opens the warm-up, whose own Start begins monitoring. The click on the
// first is taken once the window changes; the green button then gives way to Pause and Stop.
async function startMonitoring(env, win) {
  await scrollDown(env, win);
  const idle = await capture(env, win.id);
  await clickStart(env, win);
  await waitFor(
    "the warm-up",
    async () => !(await capture(env, win.id)).data.equals(idle.data),
    {
      timeout: 30000,
      interval: 300,
    },
  );
  await clickStart(env, win);
  await waitFor(
    "monitoring",
    async () => !findStart(await capture(env, win.id)),
    {
      timeout: 30000,
      interval: 300,
    },
  );
}

// Milliseconds from starting the program to the first frame of the calibration wizard on
// screen: the watcher, ready before the start, looks at the window whenever the X server
// reports drawing into it, and both sides read the same monotonic clock. Nothing else looks
// for the window until then, as every look would take CPU from the start being timed.
async function timeToFirstPaint(env) {
  const watcher = await paintWatcher(env);
  const app = await env.launch([], {}, { shown: watcher.exited });
  const ms = paintedAt(watcher) - Number(app.startedAt) / 1e6;
  await env.clickTray("Quit");
  await app.exited;
  return ms;
}

// The same for the bare web view (scripts/bare-view.c), which has no tray to quit from.
async function timeBareViewToFirstPaint(env) {
  const watcher = await paintWatcher(env);
  const startedAt = process.hrtime.bigint();
  const view = env.spawn(BARE_BIN, []);
  await Promise.race([watcher.exited, view.exited]);
  if (view.exitCode !== null)
    throw new Error(`the bare web view ended: ${view.output}`);
  const ms = paintedAt(watcher) - Number(startedAt) / 1e6;
  view.kill("SIGTERM");
  await view.exited;
  return ms;
}

async function paintWatcher(env) {
  const watcher = env.spawn("/usr/bin/python3", [
    X11_PY,
    "firstpaint",
    "0",
    "16",
  ]);
  await waitFor("the paint watcher", () => watcher.output.startsWith("ready"));
  return watcher;
}

/** When the watcher saw the first painted frame, in milliseconds on the monotonic clock. */
const paintedAt = (watcher) =>
  JSON.parse(watcher.output.split("\n")[1]).at * 1000;

// Every launch opens on the calibration wizard; its first screen's only controls are Next and
// Skip Setup, so two Tabs and Return skip it, as a keyboard user would. Where the focus starts
// is not certain, and keys that land on Next leave the wizard's second screen, which must not be
// measured as the main view: such a start is ended and the program started afresh.
async function launchPastWizard(env, appVars) {
  for (let attempt = 1; ; attempt++) {
    const app = await env.launch([], appVars);
    const win = app.window;
    await waitFor(
      "the wizard drawn",
      async () =>
        (await env.windowColours(win.id)).count > 1 &&
        !pageBackgroundShows(await capture(env, win.id)),
      { timeout: 30000, interval: 200 },
    );
    await env.xdotool("key", "--window", win.id, "Tab", "Tab", "Return");
    const past = await waitFor(
      "the main view past the wizard",
      async () => pageBackgroundShows(await capture(env, win.id)),
      { timeout: 5000, interval: 200 },
    ).catch(() => false);
    if (past) return { app, win };
    if (attempt === 5)
      throw new Error("the wizard was not skipped in five starts");
    console.error(
      `  the keys did not skip the wizard (start ${attempt}); starting again`,
    );
    await env.clickTray("Quit");
    await app.exited;
  }
}

// ---- the run ----

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const n = s.length;
  return n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
};

const startsText = (paints) =>
  `first start ${paints[0].toFixed(0)} ms, warm starts median ` +
  `${median(paints.slice(1)).toFixed(0)} ms (${paints
    .slice(1)
    .map((p) => p.toFixed(0))
    .join(", ")})`;

// The report's line on the timed starts, and whether the warm starts meet the goal.
function paintReport(paints) {
  const met = median(paints.slice(1)) <= FIRST_PAINT_GOAL_MS;
  const line =
    `Start to the wizard's first painted frame: ${startsText(paints)}; ` +
    `goal ≤ ${FIRST_PAINT_GOAL_MS} ms: ${met ? "yes" : "NO"}`;
  return { line, met };
}

const bareReport = (paints) =>
  `Start of a bare web view showing a static page (scripts/bare-view.c) to its first painted ` +
  `frame, the least any start of a page costs here: ${startsText(paints)}`;

async function timeStarts(env, time = timeToFirstPaint, what = "the wizard") {
  // The first launch fills the caches; the later ones are the warm starts.
  const paints = [];
  for (let i = 0; i < Number(opt.launches); i++) {
    paints.push(await time(env));
    console.error(
      `  start ${i + 1}: first frame of ${what} after ${paints.at(-1).toFixed(0)} ms`,
    );
  }
  return paints;
}

const timeBareStarts = (env) =>
  opt.floor && Number(opt.launches) > 1
    ? timeStarts(env, timeBareViewToFirstPaint, "the bare web view")
    : null;

const env = await Env.start({ display: Number(opt.display), audio: true });
try {
  if (STARTUP_ONLY) {
    const paints = await timeStarts(env);
    const barePaints = await timeBareStarts(env);
    if (paints.length > 1) console.log(paintReport(paints).line);
    if (barePaints) console.log(bareReport(barePaints));
    process.exitCode = paints.length > 1 && !paintReport(paints).met ? 1 : 0;
  } else {
    await measurePhases(env);
  }
} finally {
  await env.stop();
}

async function measurePhases(env) {
  if (opt.signal === "tone") {
    // A steady level, for screenshots that can be compared from run to run.
    await env.playTone({ frequency: 1000, seconds: 3600, volume: 0.05 });
  } else {
    await env.playSpeech();
  }

  const pavu = env.spawn("pavucontrol", ["--tab=4"]);
  const pavuWin = await waitFor("pavucontrol's window", async () => {
    const { stdout } = await run(
      "xdotool",
      ["search", "--sync", "--pid", String(pavu.pid)],
      {
        env: env.vars,
      },
    ).catch(() => ({ stdout: "" }));
    return stdout.trim().split("\n").filter(Boolean).at(-1);
  });
  await env.xdotool("windowmove", pavuWin, 600, 40); // beside the program, not over it

  const paints = await timeStarts(env);
  const barePaints = await timeBareStarts(env);

  const { app, win } = await launchPastWizard(env, appVars);
  // Whose CPU the windows count; the reference page takes the program's place at the end.
  const roots = { tonvela: app.pid, pavucontrol: pavu.pid };
  const rows = [];
  const record = async (phase) => {
    const r = await measureWindow(roots, SECONDS);
    rows.push({ phase, ...r });
    const t = r.tonvela;
    const top = Object.entries(t.perProcess)
      .sort((a, b) => b[1] - a[1])
      .slice(0, 3)
      .map(([n, v]) => `${n} ${v.toFixed(1)}`)
      .join(", ");
    console.error(
      `  ${phase.padEnd(10)} tonvela ${t.cpu.toFixed(1).padStart(6)} % (${top}), ` +
        `pavucontrol ${r.pavucontrol.cpu.toFixed(1)} %, PSS ${t.pss.toFixed(0)} MB (` +
        Object.entries(t.pssByName)
          .sort((a, b) => b[1] - a[1])
          .map(([n, v]) => `${n} ${v.toFixed(0)}`)
          .join(", ") +
        ")",
    );
  };
  const shot = async (name) => {
    if (!opt.screenshots) return;
    await mkdir(opt.screenshots, { recursive: true });
    await capture(env, win.id, join(opt.screenshots, `${name}.png`));
  };

  await sleep(SETTLE_MS);
  await shot("idle");
  if (PHASES.has("idle"))
    for (let i = 0; i < REPEATS; i++) await record("idle");

  await startMonitoring(env, win);
  await sleep(SETTLE_MS + 2000); // the analyser reads zeros for a second or two after a start
  // One extra window per monitoring phase, in the first round, while perf samples the program.
  const profile = async (name, round) => {
    if (!opt.perf || round > 0) return;
    await mkdir(opt.perf, { recursive: true });
    const pids = [...tree(await processTable(), app.pid).keys()].join(",");
    const rec = env.spawn("perf", [
      "record",
      "-g",
      "-F",
      "499",
      "-p",
      pids,
      "-o",
      join(opt.perf, `${name}.data`),
      "--",
      "sleep",
      String(SECONDS),
    ]);
    await rec.exited;
  };
  // One extra window per shown monitoring phase, in the first round: what the X server saw
  // drawn into the window. Unlike CPU time, this hardly moves with the machine's load.
  const drawn = {};
  const watchPaints = async (name, round) => {
    if (!opt.paints || round > 0) return;
    const watcher = env.spawn("/usr/bin/python3", [
      X11_PY,
      "paints",
      String(win.id),
      String(SECONDS),
    ]);
    await watcher.exited;
    drawn[name] = JSON.parse(watcher.output.trim().split("\n").pop());
  };
  for (let i = 0; i < REPEATS; i++) {
    if (PHASES.has("main")) {
      await shot(`main-${i}`);
      await profile("main", i);
      await watchPaints("main view", i);
      await record("main view");
    }

    if (PHASES.has("mini")) {
      await env.clickTray("Mini Mode");
      await waitFor(
        "the mini bar",
        async () => (await env.geometry(win.id)).height <= 100,
      );
      await sleep(SETTLE_MS);
      await shot(`mini-${i}`);
      await profile("mini", i);
      await watchPaints("mini bar", i);
      await record("mini bar");
      await env.clickTray("Mini Mode");
      await waitFor(
        "the main view",
        async () => (await env.geometry(win.id)).height > 100,
      );
    }

    if (PHASES.has("hidden"))
      await whileHidden(env, win, async () => {
        await profile("hidden", i);
        await record("hidden");
      });
  }

  if (opt.floor) {
    await env.clickTray("Quit");
    await app.exited;
    await measureFloor(env, roots, record);
  }

  // ---- report ----
  const lines = [];
  const out = (s = "") => lines.push(s);
  const extra = Object.keys(appVars).length ? ` with ${opt.env.join(" ")}` : "";
  out(
    `Tonvela${extra} against pavucontrol (input meter, same microphone), ` +
      `${REPEATS} windows of ${SECONDS} s per phase, medians`,
  );
  out("");
  out("| phase | Tonvela % | pavucontrol % | ratio | goal | met |");
  out("|---|---|---|---|---|---|");
  let allMet = true;
  for (const phase of ["idle", "main view", "mini bar", "hidden"]) {
    const rs = rows.filter((r) => r.phase === phase);
    if (rs.length === 0) continue;
    const t = median(rs.map((r) => r.tonvela.cpu));
    const p = median(rs.map((r) => r.pavucontrol.cpu));
    const ratio = t / p;
    const goal = GOALS[phase];
    const met =
      goal.ratio !== undefined ? ratio <= goal.ratio : t <= goal.percent;
    allMet &&= met;
    const goalText =
      goal.ratio !== undefined ? `≤ ${goal.ratio}×` : `≤ ${goal.percent} %`;
    const each = rs.map((r) => r.tonvela.cpu.toFixed(1)).join(", ");
    out(
      `| ${phase} | ${t.toFixed(1)} (${each}) | ${p.toFixed(1)} | ${ratio.toFixed(1)}× | ` +
        `${goalText} | ${met ? "yes" : "NO"} |`,
    );
  }
  const monitoring = rows.filter((r) => r.phase in GOALS && r.phase !== "idle");
  const pss = Math.max(
    ...(monitoring.length ? monitoring : rows).map((r) => r.tonvela.pss),
  );
  const pavuPss = median(rows.map((r) => r.pavucontrol.pss));
  const pssMet = pss <= PSS_GOAL_MB;
  allMet &&= pssMet;
  out("");
  out(
    `PSS of all processes while monitoring (largest): Tonvela ${pss.toFixed(0)} MB ` +
      `(goal ≤ ${PSS_GOAL_MB} MB: ${pssMet ? "yes" : "NO"}), pavucontrol ${pavuPss.toFixed(0)} MB`,
  );
  const main = rows.filter((r) => r.phase === "main view");
  const byProcess = {};
  for (const r of main)
    for (const [n, v] of Object.entries(r.tonvela.perProcess))
      (byProcess[n] ??= []).push(v);
  out(
    "Main view by process (median %): " +
      Object.entries(byProcess)
        .map(([n, v]) => [n, median(v)])
        .filter(([, v]) => v >= 0.05)
        .sort((a, b) => b[1] - a[1])
        .map(([n, v]) => `${n} ${v.toFixed(1)}`)
        .join(", "),
  );
  if (paints.length > 1) {
    const { line, met } = paintReport(paints);
    allMet &&= met;
    out(line);
  }
  if (barePaints) out(bareReport(barePaints));
  for (const [name, d] of Object.entries(drawn)) {
    const [, , w, h] = d.largest;
    out(
      `Drawn into the window, ${name}: ${(d.paints / d.seconds).toFixed(1)} paints a second, ` +
        `${Math.round(d.pixels / Math.max(1, d.paints))} pixels each on average, ` +
        `largest ${w}×${h}; most often (bounds: times) ` +
        d.common.map(([shape, n]) => `${shape}: ${n}`).join(", "),
    );
  }
  if (opt.floor) floorReport(rows, out);
  out(allMet ? "All goals met." : "Not every goal is met.");
  console.log(lines.join("\n"));
  if (opt.screenshots)
    await writeFile(
      join(opt.screenshots, "report.md"),
      lines.join("\n") + "\n",
    );
}

// Closes the window (which hides it), runs `during` once it is hidden and settled, and shows
// it again from the tray.
async function whileHidden(env, win, during) {
  await env.requestClose(win.id);
  await waitFor(
    "the window to hide",
    async () => !(await env.geometry(win.id)).mapped,
  );
  await sleep(SETTLE_MS);
  await during();
  await env.clickTray("Open");
  await waitFor(
    "the window to show",
    async () => (await env.geometry(win.id)).mapped,
  );
  await sleep(SETTLE_MS);
}

// The reference page in the program's place: the same microphone, speech and pavucontrol, the
// same windows. It starts reading at once (no wizard, no Start).
async function measureFloor(env, roots, record) {
  const app = await env.launch([], appVars, { bin: FLOOR_BIN });
  const win = app.window;
  roots.tonvela = app.pid;
  await sleep(SETTLE_MS + 2000);
  for (let i = 0; i < REPEATS; i++) {
    for (const { phase, key } of FLOOR_PHASES) {
      if (key === null) {
        await whileHidden(env, win, () => record(phase));
        continue;
      }
      await env.xdotool("key", "--window", win.id, key);
      await sleep(SETTLE_MS);
      await record(phase);
    }
  }
  await env.clickTray("Quit");
  await app.exited;
}

function floorReport(rows, out) {
  out("");
  out(
    "Reference page (ui/bench/floor): the same capture, analyser and frame loop with nothing " +
      "else, in the same run",
  );
  out("");
  out(
    "| reference page | % | pavucontrol % | ratio | the program's goal it bounds |",
  );
  out("|---|---|---|---|---|");
  for (const { phase, text, bounds } of FLOOR_PHASES) {
    const rs = rows.filter((r) => r.phase === phase);
    if (rs.length === 0) continue;
    const t = median(rs.map((r) => r.tonvela.cpu));
    const p = median(rs.map((r) => r.pavucontrol.cpu));
    const goal = bounds ? `${bounds} ≤ ${GOALS[bounds].ratio}×` : "—";
    out(
      `| ${text} | ${t.toFixed(1)} | ${p.toFixed(1)} | ${(t / p).toFixed(1)}× | ` +
        `${goal} |`,
    );
  }
}
