// Per-frame cost of the live path: levelFromSpectrum and setLevel, the two steps that run on
// every display frame. Run by hand (not a timed test):
//
//   cd ui && node --expose-gc --min-semi-space-size=128 --max-semi-space-size=128 bench/level-frame.bench.mjs
//
// Time is the mean over many frames; allocation is the heap growth per frame, measured with a
// young generation large enough that no collection runs in between (checked: a pass during
// which the collector ran reports no byte figure).

import { PerformanceObserver } from "node:perf_hooks";
import { createServer } from "vite";

const FRAMES = 20000;
const server = await createServer({
  configFile: false,
  root: new URL("..", import.meta.url).pathname,
  logLevel: "error",
  server: { middlewareMode: true, hmr: false },
  appType: "custom",
});
const { levelFromSpectrum } = await server.ssrLoadModule("/engine/loudness.ts");
const { createMonitorStore } = await server.ssrLoadModule("/engine/monitorStore.ts");
await server.close();

// A voice-like spectrum per frame: fixed frames cycled so input building costs nothing.
const frames = Array.from({ length: 64 }, (_, f) => {
  const b = new Uint8Array(128);
  for (let k = 0; k < 128; k++) b[k] = Math.max(0, 230 - k * 2 - ((f * 7 + k * 13) % 40));
  return b;
});

let gcRuns = 0;
new PerformanceObserver((list) => {
  gcRuns += list.getEntries().length;
}).observe({ entryTypes: ["gc"] });
const settle = () => new Promise((r) => setTimeout(r, 100)); // lets the gc observer report

async function pass(step) {
  globalThis.gc();
  await settle();
  const runs0 = gcRuns;
  const heap0 = process.memoryUsage().heapUsed;
  const t0 = process.hrtime.bigint();
  for (let i = 0; i < FRAMES; i++) step(i);
  const t1 = process.hrtime.bigint();
  const heap1 = process.memoryUsage().heapUsed;
  await settle();
  return {
    us: Number(t1 - t0) / 1000 / FRAMES,
    bytes: gcRuns === runs0 ? Math.max(0, heap1 - heap0) / FRAMES : null,
  };
}

async function measure(name, step) {
  if (!globalThis.gc) throw new Error("run with --expose-gc");
  for (let i = 0; i < 5000; i++) step(i); // warm up the optimiser
  await pass(step); // first touch of the young generation's pages, not counted
  const { us, bytes } = await pass(step);
  const b = bytes === null ? "  (gc ran)" : `${bytes.toFixed(0).padStart(6)} B/frame`;
  console.log(`${name.padEnd(34)} ${us.toFixed(3).padStart(7)} µs/frame  ${b}`);
}

let sink = 0;
await measure("levelFromSpectrum (48 kHz)", (i) => {
  sink += levelFromSpectrum(frames[i & 63], 48000);
});

const store = createMonitorStore({
  playAlertOn() {},
  playAlertOff() {},
  playMilestoneChime() {},
});
let subscriberCalls = 0;
store.subscribe(() => subscriberCalls++);
await measure("setLevel (one subscriber)", (i) => {
  store.getState().setLevel((i * 37) % 101);
});
await measure("levelFromSpectrum + setLevel", (i) => {
  store.getState().setLevel(levelFromSpectrum(frames[i & 63], 48000));
});
console.log(`(checksum ${sink}, ${subscriberCalls} notifications)`);
