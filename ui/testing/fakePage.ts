import type { FrameDriverDeps } from "../engine/frameDriver";

/**
 * For tests: the page a frame driver runs on, on a fake clock. At most one display-frame request
 * is pending; interval timers fire when the clock is moved past them; visibility can change.
 */
export function fakePage({ hidden = false } = {}) {
  let clock = 0;
  let nextId = 1;
  let raf: { id: number; fn: () => void } | null = null;
  let rafRequests = 0;
  const intervals = new Map<number, { fn: () => void; ms: number; next: number }>();
  const listeners = new Set<() => void>();
  const visibility = {
    hidden,
    addEventListener: (_: "visibilitychange", fn: () => void) => listeners.add(fn),
    removeEventListener: (_: "visibilitychange", fn: () => void) => listeners.delete(fn),
  };
  const deps: FrameDriverDeps = {
    requestAnimationFrame: (fn) => {
      rafRequests++;
      raf = { id: nextId++, fn };
      return raf.id;
    },
    cancelAnimationFrame: (id) => {
      if (raf?.id === id) raf = null;
    },
    setInterval: (fn, ms) => {
      const id = nextId++;
      intervals.set(id, { fn, ms, next: clock + ms });
      return id;
    },
    clearInterval: (id) => intervals.delete(id as number),
    now: () => clock,
    visibility,
  };

  const page = {
    deps,
    intervals,
    now: () => clock,
    /** The periods of the running interval timers. */
    periods: () => [...intervals.values()].map((t) => t.ms),
    rafPending: () => raf !== null,
    rafRequests: () => rafRequests,
    listeners: () => listeners.size,
    /** Runs the timers that fall due up to `end`, in order, then sets the clock there. */
    runUntil(end: number) {
      for (;;) {
        let due: { fn: () => void; ms: number; next: number } | undefined;
        for (const t of intervals.values())
          if (t.next <= end && (!due || t.next < due.next)) due = t;
        if (!due) break;
        clock = due.next;
        due.next += due.ms;
        due.fn();
      }
      clock = end;
    },
    advance: (ms: number) => page.runUntil(clock + ms),
    /** The display delivers the pending frame, if any. */
    displayFrame() {
      const r = raf;
      raf = null;
      r?.fn();
    },
    setHidden(h: boolean) {
      visibility.hidden = h;
      for (const fn of [...listeners]) fn();
    },
  };
  return page;
}
