// Periodic timers that keep their pace while the page is hidden. Web views clamp a hidden
// page's own timers (WebKitGTK measured at one callback a second, Chromium too, and Chromium
// later to one a minute) and stop display frames altogether, but a worker's timers run on,
// and their messages reach the page unthrottled. The monitor's clocks run on these so levels
// and seconds keep coming while the user plays with the window hidden.
//
// One small worker serves every timer and exists only while at least one timer runs. Where
// workers are unavailable or refused, the page's own setInterval takes over.

const WORKER_SOURCE = `
const timers = new Map();
onmessage = (e) => {
  const [op, id, ms] = e.data;
  if (op === "start") timers.set(id, setInterval(() => postMessage(id), ms));
  else { clearInterval(timers.get(id)); timers.delete(id); }
};`;

interface Entry {
  fn: () => void;
  ms: number;
  fallback: ReturnType<typeof setInterval> | null;
}

export interface IntervalTimers {
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(id: unknown): void;
}

export function createWorkerTimers(
  makeWorker: () => Worker = () => {
    const url = URL.createObjectURL(new Blob([WORKER_SOURCE], { type: "text/javascript" }));
    try {
      return new Worker(url);
    } finally {
      // The worker has its script once constructed; the URL is not needed after that.
      setTimeout(() => URL.revokeObjectURL(url), 10000);
    }
  },
): IntervalTimers {
  const entries = new Map<number, Entry>();
  let worker: Worker | null = null;
  let workerFailed = false;
  let nextId = 1;

  const onMessage = (e: MessageEvent<number>) => entries.get(e.data)?.fn();

  function toFallback(): void {
    workerFailed = true;
    worker?.terminate();
    worker = null;
    for (const entry of entries.values()) {
      if (entry.fallback === null) entry.fallback = setInterval(entry.fn, entry.ms);
    }
  }

  function ensureWorker(): Worker | null {
    if (worker || workerFailed) return worker;
    try {
      worker = makeWorker();
      worker.onmessage = onMessage;
      // A worker that cannot load (a content policy refusing blob: scripts) reports it here,
      // after the timers were handed to it: move them to the page's own timers.
      worker.onerror = () => toFallback();
    } catch {
      workerFailed = true;
      worker = null;
    }
    return worker;
  }

  return {
    setInterval(fn, ms) {
      const id = nextId++;
      const entry: Entry = { fn, ms, fallback: null };
      entries.set(id, entry);
      const w = ensureWorker();
      if (w) w.postMessage(["start", id, ms]);
      else entry.fallback = setInterval(fn, ms);
      return id;
    },
    clearInterval(id) {
      const entry = entries.get(id as number);
      if (!entry) return;
      entries.delete(id as number);
      if (entry.fallback !== null) clearInterval(entry.fallback);
      else worker?.postMessage(["stop", id]);
      if (entries.size === 0 && worker) {
        // Idle: no thread kept alive for nothing.
        worker.terminate();
        worker = null;
      }
    },
  };
}
