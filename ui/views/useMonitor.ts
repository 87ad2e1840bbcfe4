// The views' window on the live store: React reads it through selectors, and is told about
// changes only while someone can see them, and no faster than the eye needs.

import { useStore } from "zustand";
import { monitorStore, type MonitorStore } from "../engine/monitorStore";
import type { MonitorState, MonitorStoreState } from "../engine/types";

/**
 * While monitoring runs, views redraw at most this often. The store still takes every display
 * frame (the alert timing and the counters need them); only drawing is paced. Each redraw
 * restyles, lays out and paints the whole window, and that drawing, not the analysis, is most
 * of what monitoring costs; 30 redraws a second look the same to the eye as one per display
 * frame.
 */
export const VIEW_FRAME_MS = 1000 / 30;
// Frames of a 60 Hz display come 16.7 ms apart: a frame that ends a period a little early still
// counts, so every second frame is drawn rather than every third.
const VIEW_FRAME_SLACK_MS = 4;

// What nearly every frame changes. A change of nothing else may wait for the next redraw; any
// other change (an alert tier, a cooldown, a button, a second tick, a setting) is drawn at once.
const FRAME_FIELDS: ReadonlySet<string> = new Set<keyof MonitorState>([
  "level",
  "zone",
  "history",
  "peakLevel",
]);

function onlyFrameChanged(s: MonitorStoreState, prev: MonitorStoreState): boolean {
  for (const key in s) {
    const k = key as keyof MonitorStoreState;
    if (!FRAME_FIELDS.has(k) && s[k] !== prev[k]) return false;
  }
  return true;
}

type StoreListener = Parameters<MonitorStore["subscribe"]>[0];

export interface ViewGateEnv {
  /** Monotonic clock in milliseconds. */
  now(): number;
  isHidden(): boolean;
  onVisibilityChange(fn: () => void): void;
}

/**
 * The store as views see it: the same state and actions, but subscribers are told about
 * changes only while the page can be seen, and while monitoring runs at most once per
 * VIEW_FRAME_MS for changes that only a new frame makes. Hidden, the monitor still feeds the
 * level for the counters; redrawing views for a window nobody sees would be pure waste beside
 * a game. On showing again every view is told once and catches up with the latest record. The
 * store and its own subscribers are untouched.
 */
export function createViewGate(store: MonitorStore, env: ViewGateEnv): MonitorStore {
  const listeners = new Set<StoreListener>();
  let installed = false;
  let shown: MonitorStoreState | null = null;
  let shownAt = -Infinity;

  const show = (s: MonitorStoreState): void => {
    const prev = shown ?? s;
    shown = s;
    shownAt = env.now();
    for (const listener of listeners) listener(s, prev);
  };

  const onChange = (s: MonitorStoreState, prev: MonitorStoreState): void => {
    if (env.isHidden()) return;
    const running = s.isActive && !s.isPaused;
    const early = env.now() - shownAt < VIEW_FRAME_MS - VIEW_FRAME_SLACK_MS;
    if (running && early && onlyFrameChanged(s, prev)) return;
    show(s);
  };

  const subscribe = (listener: StoreListener): (() => void) => {
    if (!installed) {
      installed = true;
      store.subscribe(onChange);
      env.onVisibilityChange(() => {
        if (!env.isHidden()) show(store.getState());
      });
    }
    listeners.add(listener);
    return () => {
      listeners.delete(listener);
    };
  };
  return { ...store, subscribe };
}

function browserEnv(): ViewGateEnv {
  const hasDocument = typeof document !== "undefined";
  return {
    now: () => performance.now(),
    isHidden: () => hasDocument && document.hidden,
    onVisibilityChange: (fn) => {
      if (hasDocument) document.addEventListener("visibilitychange", fn);
    },
  };
}

// Built once: React resubscribes whenever the subscribe function changes identity.
const viewStore = createViewGate(monitorStore, browserEnv());

/**
 * React binding: the component redraws when the selected value changes, while the page is
 * visible and at the view pace while monitoring runs; a change made while hidden is drawn when
 * the page shows again.
 */
export function useMonitor<T>(selector: (s: MonitorStoreState) => T): T {
  return useStore(viewStore, selector);
}

/**
 * The same updates for a figure that draws itself, without a React render: `listener` is called
 * when useMonitor would redraw. Returns the function that ends the subscription.
 */
export function subscribeViews(listener: StoreListener): () => void {
  return viewStore.subscribe(listener);
}

/** The store's state as a figure that draws itself starts from. */
export function viewState(): MonitorStoreState {
  return viewStore.getState();
}
