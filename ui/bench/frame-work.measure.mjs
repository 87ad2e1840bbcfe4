// Where a frame's time goes in the main view while monitoring speech, in Chromium: per display
// frame, the style recalculations, layouts and painted area, and the time in script, style,
// layout and paint. Not a test: it prints numbers. WebKitGTK has no such counters; Chromium's
// engine shares its pipeline (style, layout, paint), so the counts carry over.
//
//   cd ui && node bench/frame-work.measure.mjs [seconds]

import { execFileSync } from "node:child_process";
import path from "node:path";
import { ensureDist, launchBrowser, openPage, startServer, tempDir } from "../e2e/harness.mjs";

const seconds = Number(process.argv[2] ?? 5);
const dir = tempDir("tonvela-frame-work-");
const raw = path.join(dir, "speech-raw.wav");
const wav = path.join(dir, "speech.wav");
execFileSync("espeak-ng", [
  "-w",
  raw,
  "Hello everyone, can you hear me? Push left, they are coming.",
]);
execFileSync("sox", [
  raw,
  "-r",
  "48000",
  "-c",
  "1",
  "-b",
  "16",
  wav,
  "pad",
  "0",
  "0.3",
  "repeat",
  "30",
]);

const server = await startServer(await ensureDist());
const browser = await launchBrowser({ wav });
try {
  const page = await openPage(browser, server.url, { host: {} });
  await page.setViewportSize({ width: 420, height: 620 }); // the main window
  // From idle, Start opens the warm-up; its own Start begins monitoring.
  await page.getByRole("button", { name: "Start", exact: true }).click();
  await page.getByTestId("warmup").waitFor();
  await page.getByRole("button", { name: "Start", exact: true }).click();
  await page.getByRole("button", { name: "Stop", exact: true }).waitFor();
  await page.waitForTimeout(3000);
  await page.evaluate(() => {
    window.__frames = 0;
    const tick = () => {
      window.__frames++;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const metrics = async () =>
    Object.fromEntries(
      (await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]),
    );

  const events = [];
  cdp.on("Tracing.dataCollected", (d) => events.push(...d.value));
  const traced = new Promise((r) => cdp.once("Tracing.tracingComplete", r));
  await cdp.send("Tracing.start", {
    categories: "devtools.timeline,disabled-by-default-devtools.timeline",
    transferMode: "ReportEvents",
  });
  const a = await metrics();
  const f0 = await page.evaluate(() => window.__frames);
  await page.waitForTimeout(seconds * 1000);
  const f1 = await page.evaluate(() => window.__frames);
  const b = await metrics();
  await cdp.send("Tracing.end");
  await traced;

  const frames = f1 - f0;
  const per = (k) => (b[k] - a[k]) / frames;
  const ms = (k) => (((b[k] - a[k]) * 1000) / frames).toFixed(3);
  // Paint events name the node painted and the rectangle asked for; Chromium repaints a layer
  // whole, so the area is the size of each painted layer.
  let area = 0;
  let paints = 0;
  for (const e of events) {
    const clip = e.name === "Paint" ? e.args?.data?.clip : undefined;
    if (!clip) continue;
    const xs = [clip[0], clip[2], clip[4], clip[6]].map((x) => Math.min(Math.max(x, 0), 420));
    const ys = [clip[1], clip[3], clip[5], clip[7]].map((y) => Math.min(Math.max(y, 0), 620));
    area += (Math.max(...xs) - Math.min(...xs)) * (Math.max(...ys) - Math.min(...ys));
    paints++;
  }
  console.log(`${frames} frames in ${seconds} s`);
  console.log(
    `per frame: style recalcs ${per("RecalcStyleCount").toFixed(2)}, layouts ${per("LayoutCount").toFixed(2)}, ` +
      `paints ${(paints / frames).toFixed(2)}, painted area ${Math.round(area / frames)} px²`,
  );
  console.log(
    `per frame ms: script ${ms("ScriptDuration")}, style ${ms("RecalcStyleDuration")}, ` +
      `layout ${ms("LayoutDuration")}, task ${ms("TaskDuration")}`,
  );
} finally {
  await browser.close();
  await server.close();
}
