// Shared end-to-end harness: the built page served on loopback, Debian's Chromium with a fake
// microphone fed from a WAV file, and the host bridge replaced by a recorder.
//
// Usage:
//   const dist = await ensureDist();
//   const server = await startServer(dist);
//   const wav = writeWav(path, 48000, [sine(1000, 0.1, 5)]);
//   const browser = await launchBrowser({ wav });
//   const page = await openPage(browser, server.url, { host: { get_config: {...} } });
//   ... page.evaluate(() => window.__hostCalls) ...

import { spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

export const UI_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
export const CHROMIUM = process.env.TONVELA_CHROMIUM ?? "/usr/bin/chromium";

const SOURCE_SKIP = new Set(["node_modules", "dist", "e2e", "bench", "test-results", ".git"]);

function newestSourceMtime(dir) {
  let newest = 0;
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    if (SOURCE_SKIP.has(entry.name)) continue;
    const p = path.join(dir, entry.name);
    if (entry.isDirectory()) newest = Math.max(newest, newestSourceMtime(p));
    else if (!/\.test\.(ts|tsx)$/.test(entry.name))
      newest = Math.max(newest, fs.statSync(p).mtimeMs);
  }
  return newest;
}

/**
 * The built page: TONVELA_UI_DIST when set (used as is), otherwise ui/dist, rebuilt with
 * `npx vite build` when it is missing or older than any page source.
 */
export async function ensureDist() {
  if (process.env.TONVELA_UI_DIST) return path.resolve(process.env.TONVELA_UI_DIST);
  const dist = path.join(UI_DIR, "dist");
  const index = path.join(dist, "index.html");
  const builtAt = fs.existsSync(index) ? fs.statSync(index).mtimeMs : 0;
  if (builtAt < newestSourceMtime(UI_DIR)) {
    // Vite refuses to run beside another build of the same project (another test run, or the
    // CMake page build): wait for it rather than failing.
    for (let attempt = 0; ; attempt++) {
      const r = spawnSync("npx", ["vite", "build", "--logLevel", "warn"], {
        cwd: UI_DIR,
        encoding: "utf8",
        env: { ...process.env, TONVELA_UI_OUT: "dist" },
      });
      if (r.status === 0) break;
      if (attempt < 60 && /another Vite build process/i.test(r.stderr + r.stdout)) {
        await new Promise((res) => setTimeout(res, 1000));
        continue;
      }
      throw new Error(`vite build failed (${r.status}):\n${r.stdout}\n${r.stderr}`);
    }
  }
  return dist;
}

const MIME = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".json": "application/json",
  ".png": "image/png",
  ".woff2": "font/woff2",
};

/** Serves `dir` on 127.0.0.1 at a free port. Returns { url, close }. */
export function startServer(dir) {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    const urlPath = decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname);
    let file = path.resolve(root, "." + (urlPath === "/" ? "/index.html" : urlPath));
    if (!file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    if (!fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {
      "content-type": MIME[path.extname(file)] ?? "application/octet-stream",
      "cache-control": "no-store",
    });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      resolve({
        url: `http://127.0.0.1:${port}/`,
        close: () => new Promise((r) => server.close(() => r())),
      });
    });
  });
}

// WAV fixtures: a list of segments rendered one after another, 16-bit mono PCM.
export const sine = (freq, amplitude, seconds) => ({ kind: "sine", freq, amplitude, seconds });
export const silence = (seconds) => ({ kind: "silence", seconds });

/** Writes the segments as a WAV file and returns its path. */
export function writeWav(file, sampleRate, segments) {
  const total = segments.reduce((n, s) => n + Math.round(s.seconds * sampleRate), 0);
  const buf = Buffer.alloc(44 + total * 2);
  buf.write("RIFF", 0);
  buf.writeUInt32LE(36 + total * 2, 4);
  buf.write("WAVE", 8);
  buf.write("fmt ", 12);
  buf.writeUInt32LE(16, 16);
  buf.writeUInt16LE(1, 20); // PCM
  buf.writeUInt16LE(1, 22); // mono
  buf.writeUInt32LE(sampleRate, 24);
  buf.writeUInt32LE(sampleRate * 2, 28);
  buf.writeUInt16LE(2, 32);
  buf.writeUInt16LE(16, 34);
  buf.write("data", 36);
  buf.writeUInt32LE(total * 2, 40);
  let off = 44;
  for (const seg of segments) {
    const n = Math.round(seg.seconds * sampleRate);
    for (let i = 0; i < n; i++) {
      const v =
        seg.kind === "sine"
          ? seg.amplitude * Math.sin((2 * Math.PI * seg.freq * i) / sampleRate)
          : 0;
      buf.writeInt16LE(Math.max(-32768, Math.min(32767, Math.round(v * 32767))), off);
      off += 2;
    }
  }
  fs.writeFileSync(file, buf);
  return file;
}

export function tempDir(prefix = "tonvela-e2e-") {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

export const CHROMIUM_FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--use-fake-ui-for-media-stream",
  "--use-fake-device-for-media-stream",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];

/** Chromium with a fake microphone playing `wav` in a loop (or Chromium's own beep without one). */
// Playwright turns Chromium's background throttling off by default; tests about hidden pages
// need the browser's real behaviour back.
const BACKGROUNDING_SWITCHES = [
  "--disable-background-timer-throttling",
  "--disable-backgrounding-occluded-windows",
  "--disable-renderer-backgrounding",
];

export function launchBrowser({ wav, args = [], headed = false, realBackgrounding = false } = {}) {
  // Headed runs need an X display (DISPLAY); headless pages never become hidden.
  const flags = [
    ...(headed ? CHROMIUM_FLAGS.filter((f) => f !== "--headless") : CHROMIUM_FLAGS),
    ...args,
  ];
  if (wav) flags.push(`--use-file-for-fake-audio-capture=${wav}`);
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: !headed,
    args: flags,
    ignoreDefaultArgs: realBackgrounding ? BACKGROUNDING_SWITCHES : [],
  });
}

// Runs in the page before its own scripts. The host bridge records every message in
// window.__hostCalls and answers from the table given by the test: a value resolves, an
// { error: "text" } entry rejects, an absent command rejects like the host does.
function bridgeStub(answers) {
  const calls = [];
  window.__hostCalls = calls;
  window.webkit = {
    messageHandlers: {
      host: {
        postMessage(message) {
          calls.push(JSON.parse(JSON.stringify(message)));
          if (!(message.cmd in answers)) return Promise.reject(`unknown command: ${message.cmd}`);
          const a = answers[message.cmd];
          if (a && typeof a === "object" && "error" in a) return Promise.reject(a.error);
          return Promise.resolve(a);
        },
      },
    },
  };
}

// Test-side observation of capture: every stream the page opens and every audio context it
// makes, so tests can check track states and the real sample rate without any hook in the page.
// `raw` turns the platform's echo cancellation and noise suppression off underneath the page
// (a steady test tone is exactly what noise suppression removes); `deny` refuses capture as a
// user or system would.
function mediaObserver({ raw, deny }) {
  const seen = { streams: [], contexts: [], constraints: [] };
  window.__media = seen;
  const md = navigator.mediaDevices;
  const gum = md.getUserMedia.bind(md);
  md.getUserMedia = async (c) => {
    seen.constraints.push(JSON.parse(JSON.stringify(c)));
    if (deny) throw new DOMException("Permission denied", "NotAllowedError");
    const asked = raw
      ? { ...c, audio: { ...c.audio, echoCancellation: false, noiseSuppression: false } }
      : c;
    const s = await gum(asked);
    seen.streams.push(s);
    return s;
  };
  const Native = window.AudioContext;
  window.AudioContext = class extends Native {
    constructor(...a) {
      super(...a);
      seen.contexts.push(this);
    }
  };
}

/**
 * Leaves the calibration wizard that every launch begins with, as a user does who skips setup,
 * and waits for the main view.
 */
export async function skipSetup(page) {
  await page.getByRole("button", { name: "Skip Setup", exact: true }).click();
  await page.getByRole("button", { name: "Start", exact: true }).waitFor();
}

/**
 * A page of the served app with the bridge stubbed. `host` maps command names to answers
 * (default: every host command answers null). `media` is given to the capture observer
 * ({ raw, deny }); pass `media: false` to leave capture untouched. The page is opened at its
 * main view, past the calibration wizard; `wizard: true` leaves it at the wizard.
 */
export async function openPage(browser, url, { host, media = {}, wizard = false } = {}) {
  const context = await browser.newContext();
  const answers = host ?? {
    get_config: null,
    save_config: null,
    set_always_on_top: null,
    set_mini_mode: null,
  };
  await context.addInitScript(bridgeStub, answers);
  if (media) await context.addInitScript(mediaObserver, media);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e));
  page.pageErrors = errors;
  await page.goto(url);
  if (!wizard) await skipSetup(page);
  return page;
}
