// When the mini bar's recommendation row shows: one second after the bar appears, then every
// five minutes, fifteen seconds each. The clock is read once a second rather than one long
// timer being set, so a suspended machine or a throttled page catches up on its next check.

export const ROW_CHECK_MS = 1000;
export const ROW_INTERVAL_MS = 300_000;
export const ROW_SHOW_MS = 15_000;

export interface RowTimerClock {
  /** Wall clock in milliseconds. */
  now(): number;
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(id: unknown): void;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(id: unknown): void;
}

const pageClock: RowTimerClock = {
  now: () => Date.now(),
  setInterval: (fn, ms) => setInterval(fn, ms),
  clearInterval: (id) => clearInterval(id as ReturnType<typeof setInterval>),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (id) => clearTimeout(id as ReturnType<typeof setTimeout>),
};

export interface RowTimerEvents {
  show(): void;
  hide(): void;
}

export class MiniRowTimer {
  // 0, so the first check always passes.
  private lastShowing = 0;
  private check: unknown = null;
  private pendingHide: unknown = null;

  constructor(
    private readonly on: RowTimerEvents,
    private readonly clock: RowTimerClock = pageClock,
  ) {}

  start(): void {
    if (this.check === null) this.check = this.clock.setInterval(() => this.tick(), ROW_CHECK_MS);
  }

  /** The bar goes away: nothing more happens, whatever was pending. */
  stop(): void {
    if (this.check !== null) this.clock.clearInterval(this.check);
    this.check = null;
    this.cancelHide();
  }

  /** The user closed the row or followed its link: it goes now, and the pending hide with it. */
  dismiss(): void {
    this.cancelHide();
    this.on.hide();
  }

  private tick(): void {
    const now = this.clock.now();
    if (now - this.lastShowing < ROW_INTERVAL_MS) return;
    this.lastShowing = now;
    this.cancelHide();
    this.on.show();
    // Runs its full time even when the sponsor shown changes meanwhile.
    this.pendingHide = this.clock.setTimeout(() => {
      this.pendingHide = null;
      this.on.hide();
    }, ROW_SHOW_MS);
  }

  private cancelHide(): void {
    if (this.pendingHide !== null) this.clock.clearTimeout(this.pendingHide);
    this.pendingHide = null;
  }
}
