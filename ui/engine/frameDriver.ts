// Calls one function once per display frame, and keeps calling it when display frames stop:
// a hidden page gets none, and a visible one can be starved of them without being told.

import { createWorkerTimers } from "./workerTimers";

/**
 * Frame period while the page is hidden. Hidden pages get no display frames, but the level has
 * to keep flowing while the user plays with the window hidden; a timer drives the same step
 * instead. The timers come from a worker (see workerTimers.ts), which hidden pages do not clamp.
 */
export const HIDDEN_FRAME_MS = 33;
/**
 * While visible, display frames can still starve without the page being told it is hidden
 * (Chromium gives a background tab one frame a second and still reports it visible). A slow
 * watchdog notices when no frame ran for this long and hands the loop to the frame-pace timer;
 * while display frames flow it only compares two numbers.
 */
export const FRAME_WATCHDOG_MS = 250;
/** Two display frames this close together mean the display drives the loop again. */
export const FRAME_RECOVERY_MS = 100;

export interface VisibilitySource {
  readonly hidden: boolean;
  addEventListener(type: "visibilitychange", fn: () => void): void;
  removeEventListener(type: "visibilitychange", fn: () => void): void;
}

export interface FrameDriverDeps {
  requestAnimationFrame(fn: () => void): number;
  cancelAnimationFrame(id: number): void;
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(id: unknown): void;
  /** Monotonic clock in milliseconds. */
  now(): number;
  /** Page visibility; absent where there is no document (display frames are then used always). */
  visibility: VisibilitySource | null;
}

/** The page's display frames, its monotonic clock and visibility, and timers that keep their
 * pace while the page is hidden. */
export function browserFrameDeps(): FrameDriverDeps {
  const timers = createWorkerTimers();
  return {
    requestAnimationFrame: (fn) => window.requestAnimationFrame(fn),
    cancelAnimationFrame: (id) => window.cancelAnimationFrame(id),
    setInterval: (fn, ms) => timers.setInterval(fn, ms),
    clearInterval: (id) => timers.clearInterval(id),
    now: () => performance.now(),
    visibility: typeof document !== "undefined" ? document : null,
  };
}

// Exactly one source calls the frame function: display frames while they flow (the watchdog
// timer only watching), the frame-pace timer while the page is hidden or display frames starve.
export class FrameDriver {
  private readonly deps: FrameDriverDeps;
  private readonly onFrame: () => void;
  private running = false;
  private rafId: number | null = null;
  private timer: unknown = null;
  private timerMs = 0;
  private lastFrameAt = 0;
  private lastRafAt = 0;
  /** Visible, but display frames stopped coming: the frame-pace timer drives. */
  private starved = false;

  constructor(deps: FrameDriverDeps, onFrame: () => void) {
    this.deps = deps;
    this.onFrame = onFrame;
  }

  get active(): boolean {
    return this.running;
  }

  start(): void {
    if (this.running) return;
    this.running = true;
    this.lastFrameAt = this.deps.now();
    this.lastRafAt = 0;
    this.starved = false;
    this.deps.visibility?.addEventListener("visibilitychange", this.onVisibility);
    this.schedule();
  }

  stop(): void {
    if (!this.running) return;
    this.running = false;
    this.deps.visibility?.removeEventListener("visibilitychange", this.onVisibility);
    if (this.rafId !== null) {
      this.deps.cancelAnimationFrame(this.rafId);
      this.rafId = null;
    }
    if (this.timer !== null) {
      this.deps.clearInterval(this.timer);
      this.timer = null;
    }
  }

  private schedule(): void {
    const hidden = this.deps.visibility?.hidden ?? false;
    this.setTimer(hidden || this.starved ? HIDDEN_FRAME_MS : FRAME_WATCHDOG_MS);
    if (hidden) {
      if (this.rafId !== null) {
        this.deps.cancelAnimationFrame(this.rafId);
        this.rafId = null;
      }
    } else if (this.rafId === null) {
      // Also while starved: the display frames that come are how recovery is noticed.
      this.rafId = this.deps.requestAnimationFrame(this.onAnimationFrame);
    }
  }

  private setTimer(ms: number): void {
    if (this.timer !== null) {
      if (this.timerMs === ms) return;
      this.deps.clearInterval(this.timer);
    }
    this.timer = this.deps.setInterval(this.onTimer, ms);
    this.timerMs = ms;
  }

  private frame(): void {
    this.lastFrameAt = this.deps.now();
    this.onFrame();
  }

  private readonly onAnimationFrame = (): void => {
    this.rafId = null;
    if (!this.running) return;
    const now = this.deps.now();
    const sincePrevious = now - this.lastRafAt;
    this.lastRafAt = now;
    if (this.starved) {
      if (sincePrevious > FRAME_RECOVERY_MS) {
        this.schedule(); // a stray frame: the timer keeps driving
        return;
      }
      this.starved = false;
    }
    this.frame();
    // The frame may have ended the loop (a capture found lost).
    if (this.running) this.schedule();
  };

  private readonly onTimer = (): void => {
    if (this.timerMs === FRAME_WATCHDOG_MS) {
      if (this.deps.now() - this.lastFrameAt < FRAME_WATCHDOG_MS) return;
      this.starved = true;
      this.frame();
      if (this.running) this.schedule();
      return;
    }
    this.frame();
  };

  private readonly onVisibility = (): void => {
    if (!this.running) return;
    // Fresh judgement after every change; the watchdog notices starvation again if it persists.
    this.starved = false;
    this.schedule();
  };
}
