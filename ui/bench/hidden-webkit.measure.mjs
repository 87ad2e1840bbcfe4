// Measures, in WebKitGTK (Debian's MiniBrowser, the same engine as the program's web view), how
// often the built page reads levels while its window is shown, hidden (unmapped, as the
// program's close button does) and shown again; beside it the raw display-frame and page-timer
// rates. Run by hand, not a test:
//
//   cd ui && node bench/hidden-webkit.measure.mjs
//
// Own X server on :13. The page gets WebKit's mock microphone; the permission bar is answered
// with a click. Results are posted by the page to the local server that serves it.

import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { ensureDist } from "../e2e/harness.mjs";

const DISPLAY = `:${process.env.MEASURE_DISPLAY ?? 13}`;
const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Runs before the page's own script: counts display frames, 33 ms page timers and analyser
// reads, clicks Start once the view is there, and reports twice a second.
const PROBE = `<script>
(() => {
  const c = (window.__m = { raf: 0, timer: 0, reads: 0, vis: [] });
  const loop = () => { c.raf++; requestAnimationFrame(loop); };
  requestAnimationFrame(loop);
  setInterval(() => c.timer++, 33);
  const read = AnalyserNode.prototype.getByteFrequencyData;
  AnalyserNode.prototype.getByteFrequencyData = function (b) { c.reads++; return read.call(this, b); };
  document.addEventListener("visibilitychange", () => c.vis.push(document.visibilityState));
  const clickStart = setInterval(() => {
    const b = [...document.querySelectorAll("button")].find((x) => x.textContent === "Start");
    if (b) { b.click(); clearInterval(clickStart); }
  }, 200);
  setInterval(() => {
    const level = document.querySelector('[data-testid="live-level"]')?.textContent;
    fetch("/report", { method: "POST", body: JSON.stringify({ ...c, t: performance.now(), hidden: document.hidden, level }) });
  }, 500);
})();
</script>`;

const dist = await ensureDist();
let last = null;
const server = http.createServer((req, res) => {
  if (req.url === "/report") {
    let body = "";
    req.on("data", (d) => (body += d));
    req.on("end", () => {
      last = JSON.parse(body);
      res.end();
    });
    return;
  }
  const file = path.join(dist, req.url === "/" ? "index.html" : path.normalize(req.url));
  if (!file.startsWith(dist) || !fs.existsSync(file)) return res.writeHead(404).end();
  let data = fs.readFileSync(file);
  if (file.endsWith(".html")) data = data.toString().replace("<head>", `<head>${PROBE}`);
  res.writeHead(200, { "content-type": file.endsWith(".js") ? "text/javascript" : "text/html" });
  res.end(data);
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const url = `http://127.0.0.1:${server.address().port}/`;

const env = { ...process.env, DISPLAY };
const children = [];
const xvfb = spawn("Xvfb", [DISPLAY, "-screen", "0", "1280x800x24", "-nolisten", "tcp"]);
children.push(xvfb);
await sleep(1000);
const browser = spawn(
  MINIBROWSER,
  [
    "--enable-media-stream=true",
    "--enable-mock-capture-devices=true",
    "--enable-webaudio=true",
    url,
  ],
  { env, stdio: "ignore" },
);
children.push(browser);

const xdo = (...args) => execFileSync("xdotool", args, { env }).toString().trim();
try {
  await sleep(5000);
  // the browser's top-level window: the largest one of its process
  let win = null;
  let width = 0;
  for (const id of xdo("search", "--onlyvisible", "--pid", String(browser.pid)).split("\n")) {
    const w = Number(/Geometry: (\d+)x/.exec(xdo("getwindowgeometry", id))[1]);
    if (w > width) [win, width] = [id, w];
  }
  xdo("mousemove", String(width - 49), "69", "click", "1"); // "Yes" on the permission bar
  for (let i = 0; i < 50 && !(last?.reads > 30); i++) await sleep(200);
  if (!(last?.reads > 30)) throw new Error(`no levels: ${JSON.stringify(last)}`);

  async function rate(label) {
    const a = last;
    await sleep(4000);
    const b = last;
    const dt = (b.t - a.t) / 1000;
    const per = (k) => ((b[k] - a[k]) / dt).toFixed(1).padStart(5);
    console.log(
      `${label.padEnd(20)} hidden=${String(b.hidden).padEnd(5)} display frames/s ${per("raf")}  ` +
        `page 33 ms timer/s ${per("timer")}  monitor level reads/s ${per("reads")}  level ${b.level}`,
    );
  }
  await rate("shown");
  xdo("windowunmap", win);
  await sleep(1000);
  await rate("hidden");
  await sleep(15000);
  await rate("hidden 20 s later");
  xdo("windowmap", win);
  await sleep(1000);
  await rate("shown again");
} finally {
  for (const child of children.reverse()) child.kill("SIGTERM");
  server.close();
}
