// Shared environment for the real-application tests: a private X server, session bus, audio
// daemon with a virtual microphone, home folder and (when a test needs the page) WebKitWebDriver,
// plus small helpers to read the window, the settings file and the tray over D-Bus.
import { spawn, execFile } from "node:child_process";
import { createServer, connect } from "node:net";
import { mkdtemp, mkdir, readFile, readdir, rm, writeFile, access } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

const run = promisify(execFile);
const here = dirname(fileURLToPath(import.meta.url));
const X11_TOOL = join(here, "x11.py");
const SNI_WATCHER = join(here, "sni_watcher.py");
// Debian's interpreter, which has python3-xlib (a pyenv shim earlier in PATH would not).
const PYTHON = "/usr/bin/python3";
const ATSPI_TOOL = join(here, "atspi.py");

export const BIN = process.env.TONVELA_BIN;
// Runs every file on this one X display (and its WebDriver on port 4900 + display) instead of
// the numbers the files choose, for a machine where those are taken. Only with
// --test-concurrency=1, as the files would otherwise share the display.
const DISPLAY_OVERRIDE = process.env.TONVELA_TEST_DISPLAY
  ? Number(process.env.TONVELA_TEST_DISPLAY)
  : undefined;
export const SCREEN = { width: 1280, height: 800 };
// The settings file's default record, without a window position.
export const DEFAULT_RECORD = Object.freeze({
  threshold: 70,
  selected_mic: "default",
  mini_mode_default: false,
  sound_alerts: false,
  mini_position: "top-right",
});

// The virtual microphone hands the page a played tone at half its amplitude (a mono file through
// the stereo null sink and its monitor): the page's analyser bytes for a tone played at 0.25
// match, bin for bin, those of an independent model of the analyser at 0.125.
export const MIC_GAIN = 0.5;

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The bound is generous: a wait ends as soon as its condition holds, and only a machine under
// heavy load comes near it.
export async function waitFor(what, probe, { timeout = 30000, interval = 100 } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await probe();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    if (Date.now() > end) {
      throw new Error(`timed out waiting for ${what}; last: ${JSON.stringify(String(last))}`);
    }
    await sleep(interval);
  }
}

function waitForExit(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) {
      resolve({ code: child.exitCode, signal: child.signalCode });
      return;
    }
    child.once("exit", (code, signal) => resolve({ code, signal }));
  });
}

// Whatever happens to this test process, the servers it started do not outlive it.
const running = new Set();
function killAll() {
  for (const child of running) child.kill("SIGKILL");
}
process.once("exit", killAll);
for (const signal of ["SIGINT", "SIGTERM"]) {
  process.once(signal, () => {
    killAll();
    process.exit(1);
  });
}

export class Env {
  constructor(display) {
    this.display = display;
    this.children = [];
  }

  // display: one of the X display numbers reserved for these tests.
  // trayHost: "statusnotifier" runs a StatusNotifier watcher, as a desktop with a tray does;
  // null runs none, as stock GNOME (an XEmbed tray, trayer, is started by the tests that use it).
  // accessibility: the program talks to the accessibility bus, as it does under a screen reader.
  // windowManager: "openbox" runs that window manager on the display, which places, frames and
  // stacks windows as a desktop does; without one, windows stand exactly where they ask to.
  static async start({
    display,
    audio = false,
    scale,
    trayHost = "statusnotifier",
    accessibility = false,
    windowManager,
  } = {}) {
    if (!BIN) throw new Error("TONVELA_BIN must name the test build's binary");
    const env = new Env(DISPLAY_OVERRIDE ?? display);
    try {
      await env.#start({ audio, scale, accessibility });
      if (windowManager) await env.#startWindowManager(windowManager);
      if (trayHost === "statusnotifier") await env.startTrayHost();
    } catch (error) {
      await env.stop();
      throw error;
    }
    return env;
  }

  async #start({ audio, scale, accessibility }) {
    this.dir = await mkdtemp(join(tmpdir(), "tonvela-app-"));
    const home = join(this.dir, "home");
    const runtime = join(this.dir, "run");
    await mkdir(home, { recursive: true });
    await mkdir(runtime, { recursive: true, mode: 0o700 });
    this.configDir = join(home, ".config", "tonvela");
    this.configFile = join(this.configDir, "config.json");
    this.vars = {
      PATH: process.env.PATH,
      LANG: "C.UTF-8",
      HOME: home,
      XDG_CONFIG_HOME: join(home, ".config"),
      XDG_DATA_HOME: join(home, ".local", "share"),
      XDG_CACHE_HOME: join(home, ".cache"),
      XDG_STATE_HOME: join(home, ".local", "state"),
      XDG_RUNTIME_DIR: runtime,
      DISPLAY: `:${this.display}`,
      // Nothing reads the accessibility bus in most tests; talking to it would only slow them.
      NO_AT_BRIDGE: "1",
    };
    if (accessibility) delete this.vars.NO_AT_BRIDGE;
    if (scale) this.vars.GDK_SCALE = String(scale);

    // Without -noreset the server starts over whenever its last client leaves (the readiness
    // probe below, a program that quit), and a program connecting meanwhile is turned away.
    const xvfb = this.spawn("Xvfb", [
      `:${this.display}`,
      "-noreset",
      "-screen",
      "0",
      `${SCREEN.width}x${SCREEN.height}x24`,
      "-nolisten",
      "tcp",
    ]);
    // The server must be this one: another on the same number (left over, or another run's)
    // would answer too, and vanish under the tests. The lock file names the server's process.
    await waitFor("the X server", async () => {
      if (xvfb.exitCode !== null || xvfb.signalCode !== null) {
        throw new Error(`X display :${this.display} is taken: ${xvfb.output}`);
      }
      const lock = await readFile(`/tmp/.X${this.display}-lock`, "utf8").catch(() => "");
      if (Number(lock.trim()) !== xvfb.pid) return false;
      await run("xdpyinfo", ["-display", `:${this.display}`], { env: this.vars });
      return true;
    });

    const bus = this.spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"]);
    const address = await new Promise((resolve, reject) => {
      let out = "";
      bus.stdout.on("data", (chunk) => {
        out += chunk;
        const line = out.split("\n")[0];
        if (out.includes("\n")) resolve(line.trim());
      });
      bus.once("exit", () => reject(new Error("dbus-daemon ended")));
    });
    this.vars.DBUS_SESSION_BUS_ADDRESS = address;

    if (audio) await this.#startAudio();
  }

  async #startWindowManager(name) {
    if (name !== "openbox") throw new Error(`no window manager ${name} in these tests`);
    // Its own configuration folder is the empty test home: it runs on the system's defaults.
    const wm = this.spawn("openbox", ["--sm-disable"]);
    await waitFor("the window manager", async () => {
      if (wm.exitCode !== null) throw new Error(`openbox ended: ${wm.output}`);
      return (await this.x11("wm")) === "Openbox";
    });
  }

  // A compositing manager (xcompmgr): windows with an alpha channel are then shown blended
  // over what lies under them. Ready once it holds the screen's compositing selection.
  async startCompositor() {
    const compositor = this.spawn("xcompmgr", []);
    await waitFor("the compositing manager", async () => {
      if (compositor.exitCode !== null) throw new Error(`xcompmgr ended: ${compositor.output}`);
      return this.x11("composited");
    });
    return { stop: () => stop(compositor) };
  }

  async #startAudio() {
    // A null sink whose monitor feeds a virtual source: what is played into the sink is what
    // the page hears as its default microphone.
    const script = join(this.dir, "pulse.pa");
    await writeFile(
      script,
      [
        "load-module module-native-protocol-unix",
        "load-module module-null-sink sink_name=tonvela_feed",
        "load-module module-virtual-source source_name=tonvela_mic master=tonvela_feed.monitor",
        "set-default-sink tonvela_feed",
        "set-default-source tonvela_mic",
        "",
      ].join("\n"),
    );
    this.pulseScript = script;
    await this.startAudioDaemon();
  }

  async startAudioDaemon() {
    this.pulse = this.spawn("pulseaudio", [
      "--daemonize=no",
      "--exit-idle-time=-1",
      "--system=no",
      "--disallow-exit",
      "-n",
      "-F",
      this.pulseScript,
    ]);
    const socket = join(this.vars.XDG_RUNTIME_DIR, "pulse", "native");
    await waitFor("the audio daemon", async () => {
      await access(socket);
      const { stdout } = await run("pactl", ["list", "short", "sources"], {
        env: this.vars,
      });
      return stdout.includes("tonvela_mic");
    });
  }

  // The whole audio daemon goes away, as a sound server does that crashes or is restarted by an
  // update; every stream on it ends with it.
  async stopAudioDaemon() {
    const pulse = this.pulse;
    this.pulse = undefined;
    if (pulse) await stop(pulse);
  }

  // The virtual microphone's own module unloaded, as a device unplugged: the daemon moves the
  // streams that captured from it to its fallback source. `plugMicrophone` loads it again and
  // makes it the default once more, as the desktop's sound settings do for a device that returns.
  async unplugMicrophone() {
    const { stdout } = await run("pactl", ["list", "short", "modules"], { env: this.vars });
    const line = stdout
      .split("\n")
      .find((l) => l.includes("module-virtual-source") && l.includes("source_name=tonvela_mic "));
    if (!line) throw new Error(`no virtual microphone module in:\n${stdout}`);
    await run("pactl", ["unload-module", line.split("\t")[0]], { env: this.vars });
  }

  async plugMicrophone() {
    await run(
      "pactl",
      [
        "load-module",
        "module-virtual-source",
        "source_name=tonvela_mic",
        "master=tonvela_feed.monitor",
      ],
      { env: this.vars },
    );
    await run("pactl", ["set-default-source", "tonvela_mic"], { env: this.vars });
  }

  spawn(command, args, { stdio = ["ignore", "pipe", "pipe"] } = {}) {
    const child = spawn(command, args, { env: this.vars, stdio });
    child.output = "";
    child.stdout?.on("data", (c) => (child.output += c));
    child.stderr?.on("data", (c) => (child.output += c));
    child.on("error", (error) => (child.output += String(error)));
    child.exited = waitForExit(child);
    running.add(child);
    child.once("exit", () => running.delete(child));
    this.children.push(child);
    return child;
  }

  // Another virtual microphone, fed from a null sink of its own (`sink`): what is played there
  // reaches this microphone only. `remove()` unloads both, as unplugging a device does.
  async addMicrophone(name) {
    const sink = `${name}_feed`;
    const load = async (...args) => {
      const { stdout } = await run("pactl", ["load-module", ...args], { env: this.vars });
      return stdout.trim();
    };
    const sinkModule = await load("module-null-sink", `sink_name=${sink}`);
    const sourceModule = await load(
      "module-virtual-source",
      `source_name=${name}`,
      `master=${sink}.monitor`,
    );
    return {
      name,
      sink,
      remove: async () => {
        for (const module of [sourceModule, sinkModule]) {
          await run("pactl", ["unload-module", module], { env: this.vars });
        }
      },
    };
  }

  // The source names that programs capture from (the daemon's own loopback excluded).
  async capturedSources() {
    const list = async (what) =>
      (await run("pactl", ["list", "short", what], { env: this.vars })).stdout
        .split("\n")
        .filter(Boolean)
        .map((line) => line.split("\t"));
    const names = new Map((await list("sources")).map(([index, name]) => [index, name]));
    return (await list("source-outputs"))
      .filter((fields) => fields.join(" ").includes("protocol-native"))
      .map(([, source]) => names.get(source));
  }

  // Plays a tone into the virtual microphone (or the given feed) until stopped (sox makes the
  // file).
  async playTone({ frequency = 1000, seconds = 60, volume = 0.5, sink = "tonvela_feed" } = {}) {
    const wav = join(this.dir, `tone-${frequency}.wav`);
    await run(
      "sox",
      ["-n", "-r", "44100", "-c", "1", wav, "synth", String(seconds), "sine"].concat([
        String(frequency),
        "vol",
        String(volume),
      ]),
    );
    const player = this.spawn("paplay", [`--device=${sink}`, wav]);
    return { stop: () => stop(player) };
  }

  // Plays a tone that is on for `on` seconds and off for `off` seconds, over and over, into the
  // virtual microphone until stopped: a level that keeps changing, like speech with pauses.
  async playBursts({ frequency = 1000, on = 1.5, off = 1.5, cycles = 100, volume = 0.5 } = {}) {
    const wav = join(this.dir, `bursts-${frequency}-${on}-${off}.wav`);
    await run("sox", [
      "-n",
      "-r",
      "44100",
      "-c",
      "1",
      wav,
      "synth",
      String(on),
      "sine",
      String(frequency),
      "vol",
      String(volume),
      "pad",
      "0",
      String(off),
      "repeat",
      String(cycles - 1),
    ]);
    const player = this.spawn("paplay", ["--device=tonvela_feed", wav]);
    return { stop: () => stop(player) };
  }

  // Speech in the virtual microphone until stopped: espeak-ng's voice, looped with a short
  // pause after the text, resampled to the daemon's rate.
  async playSpeech({
    text = "Hello everyone, can you hear me? Push left, they are coming through the middle. " +
      "Wait for the others, then go. Nice one, that was close. Let us try that again.",
    pause = 0.4,
    repeats = 400,
  } = {}) {
    const raw = join(this.dir, "speech-raw.wav");
    const speech = join(this.dir, "speech.wav");
    await run("espeak-ng", ["-s", "150", "-w", raw, text]);
    const loop = ["pad", "0", String(pause), "repeat", String(repeats)];
    await run("sox", [raw, "-r", "44100", "-c", "1", speech, ...loop]);
    const player = this.spawn("paplay", ["--device=tonvela_feed", speech]);
    return { stop: () => stop(player) };
  }

  // Ends one process this environment started (SIGTERM, then SIGKILL).
  stopProcess(child) {
    return stop(child);
  }

  // A StatusNotifier watcher on the session bus: the program's tray item then counts as shown.
  async startTrayHost() {
    const watcher = this.spawn(PYTHON, [SNI_WATCHER]);
    await waitFor("the StatusNotifier watcher", () => watcher.output.includes("ready"));
    this.trayHost = watcher;
    return watcher;
  }

  async stopTrayHost() {
    const watcher = this.trayHost;
    this.trayHost = undefined;
    if (watcher) await stop(watcher);
  }

  // Starts the program directly (not through WebDriver); extra variables only for it.
  // bin: another path to the program (a renamed copy or link). shown: a promise that settles
  // once the window is on screen, awaited before the window is looked for, so that a timed
  // start is not slowed by the looking (each look starts a process).
  async launch(args = [], extraVars = {}, { bin = BIN, shown } = {}) {
    await this.waitForNoInstance();
    const saved = this.vars;
    this.vars = { ...saved, ...extraVars };
    const registered = this.trayRegistrations();
    let app;
    // On the monotonic clock, as process.hrtime gives it: for timing the start-up.
    const startedAt = process.hrtime.bigint();
    try {
      app = this.spawn(bin, args);
    } finally {
      this.vars = saved;
    }
    app.startedAt = startedAt;
    this.app = app;
    try {
      if (shown) await Promise.race([shown, app.exited]);
      // The window exists before it is shown, and only a shown window stands where the
      // program placed it.
      app.window = await waitFor("the main window shown", async () => {
        const win = await this.findWindow(app.pid);
        return win?.mapped ? win : null;
      });
    } catch (error) {
      error.message += `\nexit: ${app.exitCode ?? app.signalCode}; output:\n${app.output}`;
      throw error;
    }
    await this.waitForTrayShown(registered);
    return app;
  }

  trayRegistrations() {
    return this.trayHost ? this.trayHost.output.split("registered ").length : 0;
  }

  // With a tray host running, waits until the program's item has registered with it and the
  // program has taken the answer: a call the program answers after the registration's reply
  // reached it. Before that, the program counts its tray icon as not shown.
  async waitForTrayShown(registrationsBefore) {
    if (!this.trayHost) return;
    await waitFor("the tray item registered with the tray host", () =>
      this.trayRegistrations() > registrationsBefore ? true : null,
    );
    await this.trayProperties();
  }

  async x11(...args) {
    const { stdout } = await run(PYTHON, [X11_TOOL, ...args.map(String)], {
      env: this.vars,
    });
    return stdout.trim() ? JSON.parse(stdout) : null;
  }

  // Window events as a window manager sees them: {event: "map" | "unmap" | "iconify", window}.
  // Returns {events, stop}; events fills as they happen.
  async watchWindows() {
    const watcher = this.spawn(PYTHON, [X11_TOOL, "watch"]);
    await waitFor("the window watcher", () => watcher.output.startsWith("ready"));
    return {
      events: () =>
        watcher.output
          .split("\n")
          .slice(0, -1) // the last piece may be a line still being written
          .filter((line) => line.startsWith("{"))
          .map((line) => JSON.parse(line)),
      stop: () => stop(watcher),
    };
  }

  // The objects a screen reader finds under process `pid` (see atspi.py).
  async accessibleTree(pid) {
    const { stdout } = await run(PYTHON, [ATSPI_TOOL, "dump", String(pid)], { env: this.vars });
    return JSON.parse(stdout);
  }

  // Presses the push button named `name` through AT-SPI; false when none is shown.
  async pressAccessible(pid, name) {
    const { stdout } = await run(PYTHON, [ATSPI_TOOL, "press", String(pid), name], {
      env: this.vars,
    });
    return JSON.parse(stdout);
  }

  findWindow(pid = 0) {
    return this.x11("find", pid);
  }

  geometry(id) {
    return this.x11("geometry", id);
  }

  // The colour on screen at a point, [r, g, b].
  pixel(x, y) {
    return this.x11("pixel", Math.round(x), Math.round(y));
  }

  // How many colours a window shows, and which when it is only one: a page that has drawn
  // anything shows many.
  windowColours(id) {
    return this.x11("colours", id);
  }

  // Reports one window's moves, resizes and size-hint changes as the X server sends them, until
  // the window is destroyed. `events` fills as they come; `next(what, test)` waits for the first
  // event from now on that passes `test`.
  async watchGeometry(id) {
    const child = this.spawn(PYTHON, [X11_TOOL, "watchgeometry", String(id)]);
    const events = [];
    const waiters = new Set();
    let buffer = "";
    child.stdout.on("data", (chunk) => {
      buffer += chunk;
      let newline;
      while ((newline = buffer.indexOf("\n")) >= 0) {
        const event = JSON.parse(buffer.slice(0, newline));
        buffer = buffer.slice(newline + 1);
        events.push(event);
        for (const w of waiters) w(event);
      }
    });
    const next = (what, test, timeout = 15000) =>
      new Promise((resolve, reject) => {
        const timer = setTimeout(() => {
          waiters.delete(check);
          reject(new Error(`timed out waiting for ${what}; events: ${JSON.stringify(events)}`));
        }, timeout);
        const check = (event) => {
          if (!test(event)) return;
          clearTimeout(timer);
          waiters.delete(check);
          resolve(event);
        };
        waiters.add(check);
      });
    await next("the window watcher", (e) => e.watching === id);
    return { events, next, stop: () => stop(child) };
  }

  // Open pop-up windows (menus) and the tray icon as an XEmbed tray shows it.
  openMenus() {
    return this.x11("menus");
  }

  // An XEmbed tray (a notification area, as older desktops have); ready once it owns the
  // screen's tray selection. Returns the process, for stopping it.
  async startXEmbedTray() {
    const tray = this.spawn("trayer", [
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
    await waitFor("the XEmbed tray", () => this.x11("trayowner"));
    return { process: tray, stop: () => stop(tray) };
  }

  embeddedTrayIcon() {
    return this.x11("trayicon", "com.merobin.tonvela");
  }

  async xdotool(...args) {
    const { stdout } = await run("xdotool", args.map(String), {
      env: this.vars,
    });
    return stdout.trim();
  }

  // The X window that has the keyboard focus (GTK focuses the top-level's child or itself).
  async focusedWindow() {
    return Number(await this.xdotool("getwindowfocus", "-f"));
  }

  // Another X client: a window of its own that holds the keyboard focus, and grabs of the given
  // key combinations ("ctrl+shift+j") as another program's global shortcuts. Resolves
  // {window, granted: {combination: bool}, keysReceived(), stop}; keysReceived counts the key
  // presses that reached its window, which no global grab took.
  async otherClient(grabs = []) {
    const child = this.spawn(PYTHON, [X11_TOOL, "otherclient", ...grabs]);
    const line = await waitFor("the other X client", () => {
      if (child.exitCode !== null) throw new Error(`the other X client ended: ${child.output}`);
      return child.output.split("\n").find((l) => l.startsWith('{"window"'));
    });
    const keysReceived = () =>
      child.output.split("\n").filter((l) => l.startsWith('{"key"')).length;
    return { ...JSON.parse(line), keysReceived, stop: () => stop(child) };
  }

  // What a window manager does for a click on the close button.
  requestClose(id) {
    return this.x11("close", id);
  }

  // What a window manager does when the user drags the window.
  moveWindow(id, x, y) {
    return this.x11("move", id, x, y);
  }

  async readConfig() {
    try {
      return JSON.parse(await readFile(this.configFile, "utf8"));
    } catch (error) {
      if (error.code === "ENOENT") return null;
      throw error;
    }
  }

  async writeConfig(record) {
    await mkdir(this.configDir, { recursive: true });
    await writeFile(this.configFile, JSON.stringify(record, null, 2));
  }

  // Follows capture streams coming and going on the audio daemon from now on: {opened(),
  // closed(), stop}. (Streams of the daemon's own modules count too; tests start watching after
  // the modules they load.)
  async watchCaptures() {
    // Line-buffered: pactl writes its events to a pipe in blocks otherwise.
    const child = this.spawn("stdbuf", ["-oL", "pactl", "subscribe"]);
    const count = (what) =>
      child.output
        .split("\n")
        .filter((line) => line.startsWith(`Event '${what}' on source-output`)).length;
    // Subscribed once a change made now is reported (muting and unmuting the feed at once).
    await waitFor("the audio event watcher", async () => {
      for (const mute of ["1", "0"]) {
        await run("pactl", ["set-sink-mute", "tonvela_feed", mute], { env: this.vars });
      }
      return child.output.includes("on sink #");
    });
    return { opened: () => count("new"), closed: () => count("remove"), stop: () => stop(child) };
  }

  // Capture streams that programs hold open on the audio daemon (its own loopback excluded).
  async captureStreams() {
    const { stdout } = await run("pactl", ["list", "short", "source-outputs"], {
      env: this.vars,
    });
    return stdout.split("\n").filter((line) => line.includes("protocol-native")).length;
  }

  async gdbus(...args) {
    const { stdout } = await run("gdbus", ["call", "--session", ...args], {
      env: this.vars,
    });
    return stdout;
  }

  // A way onto the session bus through this test process, for the processes given its
  // `address`: `hold()` stops taking what they send, as a bus daemon does that hangs or has been
  // stopped, while what the bus sends them still reaches them; `release()` takes it again.
  async busRelay() {
    const bus = /^unix:(path|abstract)=([^,]+)/.exec(this.vars.DBUS_SESSION_BUS_ADDRESS);
    if (!bus) throw new Error(`no unix socket in ${this.vars.DBUS_SESSION_BUS_ADDRESS}`);
    const target = bus[1] === "abstract" ? `\0${bus[2]}` : bus[2];
    const path = join(this.dir, "bus-relay");
    const senders = new Set();
    let held = false;
    const server = createServer((sender) => {
      const daemon = connect(target);
      senders.add(sender);
      if (held) sender.pause();
      sender.on("data", (chunk) => daemon.write(chunk));
      daemon.on("data", (chunk) => sender.write(chunk));
      const end = () => {
        senders.delete(sender);
        sender.destroy();
        daemon.destroy();
      };
      for (const side of [sender, daemon]) side.on("close", end).on("error", end);
    });
    await new Promise((resolve, reject) => server.once("error", reject).listen(path, resolve));
    const stopRelay = () => {
      for (const sender of senders) sender.destroy();
      server.close();
    };
    this.relays = [...(this.relays ?? []), stopRelay];
    return {
      address: `unix:path=${path}`,
      hold: () => {
        held = true;
        for (const sender of senders) sender.pause();
      },
      release: () => {
        held = false;
        for (const sender of senders) sender.resume();
      },
    };
  }

  // The bus name that exports the program's tray item.
  async trayService() {
    return waitFor("the tray item on the session bus", async () => {
      const names = await this.gdbus(
        "--dest",
        "org.freedesktop.DBus",
        "--object-path",
        "/org/freedesktop/DBus",
        "--method",
        "org.freedesktop.DBus.ListNames",
      );
      for (const name of names.match(/:\d+\.\d+/g) ?? []) {
        const { stdout } = await run(
          "gdbus",
          ["introspect", "--session", "--dest", name, "--object-path", TRAY_PATH],
          { env: this.vars },
        ).catch(() => ({ stdout: "" }));
        if (stdout.includes("interface org.kde.StatusNotifierItem")) return name;
      }
      return null;
    });
  }

  async trayProperties() {
    const service = await this.trayService();
    return this.gdbus(
      "--dest",
      service,
      "--object-path",
      TRAY_PATH,
      "--method",
      "org.freedesktop.DBus.Properties.GetAll",
      "org.kde.StatusNotifierItem",
    );
  }

  // The menu as the desktop's tray host sees it: [{id, label, enabled}] in order.
  // A middle click on a StatusNotifier item, as a tray host reports it.
  async traySecondaryActivate() {
    const service = await this.trayService();
    await this.gdbus(
      "--dest",
      service,
      "--object-path",
      TRAY_PATH,
      "--method",
      "org.kde.StatusNotifierItem.SecondaryActivate",
      "0",
      "0",
    );
  }

  async trayMenu() {
    const service = await this.trayService();
    const layout = await this.gdbus(
      "--dest",
      service,
      "--object-path",
      TRAY_MENU_PATH,
      "--method",
      "com.canonical.dbusmenu.GetLayout",
      "--",
      "0",
      "-1",
      "[]",
    );
    const items = [];
    for (const m of layout.matchAll(/<\((\d+), \{([^}]*)\}/g)) {
      const label = /'label': <'([^']*)'>/.exec(m[2]);
      const enabled = /'enabled': <(true|false)>/.exec(m[2]);
      if (label)
        items.push({
          id: Number(m[1]),
          label: label[1],
          enabled: enabled?.[1] !== "false",
        });
    }
    return items;
  }

  // A click on a tray menu item, looked up ahead so that making it is a single bus call.
  async trayClicker(label) {
    const service = await this.trayService();
    const item = (await this.trayMenu()).find((i) => i.label === label);
    if (!item) throw new Error(`no tray item ${label}`);
    const args = ["--dest", service, "--object-path", TRAY_MENU_PATH];
    return () =>
      this.gdbus(
        ...args,
        "--method",
        "com.canonical.dbusmenu.Event",
        "--",
        String(item.id),
        "clicked",
        "<int32 0>",
        "0",
      );
  }

  // A click on a tray menu item that comes after `count` requests for the tray item's
  // description, all sent in one go without waiting for any answer: the program has answered
  // every request by the time it handles the click. Looked up ahead, so that it needs no
  // answer from the program.
  async trayClickAfterRequests(label, count) {
    const service = await this.trayService();
    const item = (await this.trayMenu()).find((i) => i.label === label);
    if (!item) throw new Error(`no tray item ${label}`);
    const script = `
import sys
from gi.repository import Gio, GLib
service, path, menu, item, count = sys.argv[1:]
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
def send(path, interface, method, body=None):
    message = Gio.DBusMessage.new_method_call(service, path, interface, method)
    if body is not None:
        message.set_body(body)
    bus.send_message(message, Gio.DBusSendMessageFlags.NONE)
for _ in range(int(count)):
    send(path, "org.freedesktop.DBus.Introspectable", "Introspect")
click = GLib.Variant("(isvu)", (int(item), "clicked", GLib.Variant("i", 0), 0))
send(menu, "com.canonical.dbusmenu", "Event", click)
bus.flush_sync(None)
`;
    const args = [service, TRAY_PATH, TRAY_MENU_PATH, item.id, count].map(String);
    return () => run(PYTHON, ["-c", script, ...args], { env: this.vars });
  }

  // Clicks a tray menu item the way a tray host does.
  async clickTray(label) {
    await (
      await this.trayClicker(label)
    )();
  }

  // Whether a program owns the application's name on the session bus (one runs).
  async instanceRunning() {
    const out = await this.gdbus(
      "--dest",
      "org.freedesktop.DBus",
      "--object-path",
      "/org/freedesktop/DBus",
      "--method",
      "org.freedesktop.DBus.NameHasOwner",
      "com.merobin.tonvela",
    );
    return out.includes("true");
  }

  // A start while an earlier program still holds the name (it may be ending) would only hand
  // over to it.
  waitForNoInstance() {
    return waitFor(
      "no other instance on the session bus",
      async () => !(await this.instanceRunning()),
    );
  }

  // extraVars: for the driver and the programs it starts only.
  async startDriver(port, extraVars = {}) {
    if (DISPLAY_OVERRIDE !== undefined) port = 4900 + DISPLAY_OVERRIDE;
    const saved = this.vars;
    this.vars = { ...saved, ...extraVars };
    let driver;
    try {
      driver = this.spawn("WebKitWebDriver", [`--port=${port}`]);
    } finally {
      this.vars = saved;
    }
    this.driver = new Driver(port, driver);
    await waitFor("WebKitWebDriver", async () => (await fetch(`${this.driver.base}/status`)).ok);
    return this.driver;
  }

  async stop() {
    if (this.driver?.session) await this.driver.deleteSession().catch(() => {});
    for (const child of this.children.reverse()) await stop(child);
    this.children = [];
    for (const stopRelay of this.relays ?? []) stopRelay();
    // The web view's helper processes may still be writing their caches for a moment.
    if (this.dir)
      await rm(this.dir, {
        recursive: true,
        force: true,
        maxRetries: 10,
        retryDelay: 200,
      });
  }
}

// An environment of its own for one test (no settings, windows, tray or programs left over from
// another test), stopped when the test ends, also when it fails.
export async function envForTest(t, options) {
  const env = await Env.start(options);
  t.after(() => env.stop());
  return env;
}

// Threads of a process that carry the process's own name: the ones it started without naming
// them (the window's restore worker is one). Library threads name themselves.
export async function unnamedThreads(pid) {
  const read = (tid) => readFile(`/proc/${pid}/task/${tid}/comm`, "utf8").catch(() => null);
  const own = await read(pid);
  const found = new Set();
  for (const tid of await readdir(`/proc/${pid}/task`).catch(() => [])) {
    if (Number(tid) !== pid && (await read(tid)) === own) found.add(Number(tid));
  }
  return found;
}

export const TRAY_PATH = "/org/ayatana/NotificationItem/com_merobin_tonvela";
export const TRAY_MENU_PATH = `${TRAY_PATH}/Menu`;

async function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  child.kill("SIGTERM");
  const done = await Promise.race([child.exited, sleep(3000).then(() => null)]);
  if (!done) {
    child.kill("SIGKILL");
    await child.exited;
  }
}

// A W3C WebDriver client over HTTP, only what these tests use.
export class Driver {
  constructor(port, process) {
    this.base = `http://127.0.0.1:${port}`;
    this.process = process;
  }

  async call(method, path, body) {
    const response = await fetch(`${this.base}${path}`, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await response.json();
    if (!response.ok) {
      throw new Error(`${method} ${path}: ${json.value?.error}: ${json.value?.message}`);
    }
    return json.value;
  }

  // bin: another path to the program (a renamed copy or link).
  async newSession(args = [], { bin = BIN } = {}) {
    const value = await this.call("POST", "/session", {
      capabilities: {
        alwaysMatch: {
          "webkitgtk:browserOptions": {
            binary: bin,
            args: ["--automation", ...args],
          },
        },
      },
    });
    this.session = value.sessionId;
    return value;
  }

  async deleteSession() {
    const id = this.session;
    this.session = undefined;
    await this.call("DELETE", `/session/${id}`);
  }

  url() {
    return this.call("GET", `/session/${this.session}/url`);
  }

  // Runs a function body in the page; `arguments` are passed through.
  execute(script, args = []) {
    return this.call("POST", `/session/${this.session}/execute/sync`, {
      script,
      args,
    });
  }

  // The body gets `done` as its last argument (the W3C async callback).
  executeAsync(script, args = []) {
    return this.call("POST", `/session/${this.session}/execute/async`, {
      script: `const done = arguments[arguments.length - 1];\n${script}`,
      args,
    });
  }

  async setTimeouts(ms) {
    await this.call("POST", `/session/${this.session}/timeouts`, {
      script: ms,
    });
  }

  // Sends a command through the real bridge; resolves {ok, value} or {ok: false, error}.
  invoke(cmd, args) {
    // WebDriver turns a missing argument into null; send no args field then.
    return this.executeAsync(
      `const message = arguments[1] === null ? { cmd: arguments[0] } :
         { cmd: arguments[0], args: arguments[1] };
       window.webkit.messageHandlers.host.postMessage(message).then(
         (value) => done({ ok: true, value }),
         (error) => done({ ok: false, error: String(error && error.message || error) }));`,
      [cmd, args ?? null],
    );
  }

  // Posts a raw message, for malformed ones.
  post(message) {
    return this.executeAsync(
      `window.webkit.messageHandlers.host.postMessage(arguments[0]).then(
         (value) => done({ ok: true, value }),
         (error) => done({ ok: false, error: String(error && error.message || error) }));`,
      [message],
    );
  }

  async findElement(css) {
    const value = await this.call("POST", `/session/${this.session}/element`, {
      using: "css selector",
      value: css,
    });
    return Object.values(value)[0];
  }

  async click(css) {
    const id = await this.findElement(css);
    await this.call("POST", `/session/${this.session}/element/${id}/click`, {});
  }

  async screenshot() {
    return Buffer.from(await this.call("GET", `/session/${this.session}/screenshot`), "base64");
  }
}

// A page expression for the button that reads `label`.
export const buttonByText = (label) =>
  `[...document.querySelectorAll("button")].find((b) => b.textContent === ${JSON.stringify(label)})`;

// The page's first frame is in the window: by then the page has set up what the tray's entries
// run (a tray "Mini Mode" before that does nothing, and is not repeated).
export function pageDrawn(env, app) {
  return waitFor("the page drawn", async () => (await env.windowColours(app.window.id)).count > 1, {
    timeout: 30000,
  });
}

// What `read` finds on screen once the page has drawn what it has laid out: after two of its
// display frames, and two reads that agree (the window's process puts a frame on screen after the
// page has drawn it).
export async function steadyPixel(driver, read) {
  await driver.executeAsync("requestAnimationFrame(() => requestAnimationFrame(() => done(true)))");
  let last = await read();
  return waitFor("a steady picture", async () => {
    const now = await read();
    const same = now === last;
    last = now;
    return same && now;
  });
}

// Leaves the calibration wizard that every launch begins with, as a user does who skips setup,
// and waits for the main view.
export async function skipSetup(driver) {
  const skip = buttonByText("Skip Setup");
  await waitFor("the calibration wizard", () => driver.execute(`return Boolean(${skip})`));
  await driver.execute(`${skip}.click()`);
  await waitFor("the main view", () => driver.execute(`return Boolean(${buttonByText("Start")})`));
}

// From the idle main view, Start opens the warm-up; its own Start begins monitoring, as a user
// who does not wait for the breathing does.
export async function startMonitoring(driver) {
  await driver.execute(`${buttonByText("Start")}.click()`);
  await waitFor("the warm-up", () =>
    driver.execute(`return document.querySelector('[data-testid="warmup"]') !== null`),
  );
  await driver.execute(`${buttonByText("Start")}.click()`);
}

// Starts the program under WebDriver and waits for the page to be ours and loaded, then passes
// the calibration wizard to the main view (`wizard: true` leaves the page at the wizard).
export async function launchWithDriver(env, port, { bin, wizard = false } = {}) {
  const driver = env.driver ?? (await env.startDriver(port));
  await env.waitForNoInstance();
  const registered = env.trayRegistrations();
  await driver.newSession([], { bin });
  await waitFor("the page", async () => {
    const url = await driver.url();
    const ready = await driver.execute("return document.readyState");
    return url.startsWith("tonvela://app/") && ready === "complete";
  });
  const window = await waitFor("the main window", () => env.findWindow());
  await env.waitForTrayShown(registered);
  if (!wizard) await skipSetup(driver);
  // The driver's newest child is the program it has just started.
  const { stdout } = await run("pgrep", ["-n", "-P", String(driver.process.pid)]);
  return { driver, window, program: Number(stdout.trim()) };
}
