// What the live figures' canvases share: a backing store sized for the screen's pixels, theme
// colours read once, and one pending follow-up redraw instead of a timer per redraw.

/** A theme token's value as seen from `el`. */
export function themeColor(el: Element, token: string): string {
  return getComputedStyle(el).getPropertyValue(token).trim();
}

export function devicePixels(): number {
  return typeof devicePixelRatio === "number" && devicePixelRatio > 0 ? devicePixelRatio : 1;
}

/**
 * Sizes the canvas's backing store to `cssWidth` × `cssHeight` CSS pixels at `dpr` device pixels
 * each. Resizing clears the canvas, so it happens only when a size changed; true when it did.
 */
export function fitBackingStore(
  canvas: HTMLCanvasElement,
  cssWidth: number,
  cssHeight: number,
  dpr: number,
): boolean {
  const width = Math.max(1, Math.round(cssWidth * dpr));
  const height = Math.max(1, Math.round(cssHeight * dpr));
  if (canvas.width === width && canvas.height === height) return false;
  canvas.width = width;
  canvas.height = height;
  return true;
}

/**
 * One timer that calls `run` at the latest time asked for. Asking again while one is pending
 * moves the time without a new timer when it is later, the common case of a redraw that comes
 * every view period and asks for a follow-up a little after it.
 */
export class FollowUp {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private timerAt = 0;
  private due = 0;

  constructor(private readonly run: () => void) {}

  /** Calls `run` `ms` after `now`, instead of any time asked before; ms ≤ 0 asks for none. */
  ask(now: number, ms: number): void {
    if (ms <= 0) {
      this.due = 0;
      return;
    }
    this.due = now + ms;
    if (this.timer !== null && this.timerAt <= this.due) return;
    this.cancel();
    this.arm(now, ms);
  }

  cancel(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private arm(now: number, ms: number): void {
    this.timerAt = now + ms;
    this.timer = setTimeout(this.fire, ms);
  }

  private readonly fire = (): void => {
    this.timer = null;
    if (this.due === 0) return;
    const now = performance.now();
    if (now < this.due) {
      this.arm(now, this.due - now);
      return;
    }
    this.due = 0;
    this.run();
  };
}

/**
 * Calls `fn` whenever what a figure shows must be drawn anew although nothing it draws changed:
 * the page shows again (a figure skips drawing while hidden and catches up then), or the
 * screen's pixel ratio changes (the window moved to a screen of another scale, and a backing
 * store sized for the old ratio would look blurred or coarse until the figure's next change).
 * Returns the function that stops it.
 */
export function whenSeenAnew(fn: () => void): () => void {
  const shown = () => {
    if (!document.hidden) fn();
  };
  document.addEventListener("visibilitychange", shown);
  // A resolution query matches one ratio only: after each change, watch for the next.
  let ratio: MediaQueryList | null = null;
  const watchRatio = () => {
    if (typeof matchMedia !== "function") return;
    ratio = matchMedia(`(resolution: ${devicePixels()}dppx)`);
    ratio.addEventListener("change", ratioChanged);
  };
  const ratioChanged = () => {
    ratio?.removeEventListener("change", ratioChanged);
    watchRatio();
    fn();
  };
  watchRatio();
  return () => {
    document.removeEventListener("visibilitychange", shown);
    ratio?.removeEventListener("change", ratioChanged);
  };
}

/**
 * Calls `fn` with the box's inside size in CSS pixels now and whenever it changes. Returns the
 * function that stops it.
 */
export function watchSize(box: HTMLElement, fn: (width: number, height: number) => void) {
  fn(box.clientWidth, box.clientHeight);
  if (typeof ResizeObserver === "undefined") return () => {};
  const watch = new ResizeObserver((entries) => {
    const r = entries[entries.length - 1]!.contentRect;
    fn(r.width, r.height);
  });
  watch.observe(box);
  return () => watch.disconnect();
}

/** A canvas outside the page to draw a picture on once, or null where there is no 2D canvas. */
export function offscreenCanvas(width: number, height: number) {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const pen = canvas.getContext("2d");
  return pen ? { pen, source: canvas } : null;
}
