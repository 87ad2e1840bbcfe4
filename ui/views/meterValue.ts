// The level as assistive technology reads it: a meter's value and its words ("42, good").
// Levels arrive with every drawn frame; a screen reader flooded with them says nothing useful,
// and each attribute write costs the page an accessibility update, so the value is written at
// most once a second, and only when what it says changed.

import type { ZoneName } from "../engine/types";
import { zoneWord } from "./announcer";

/** The meter's value reaches assistive technology at most this often. */
export const METER_VALUE_MS = 1000;

export interface MeterValueEnv {
  now(): number;
  setTimer(fn: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
}

const browserEnv: MeterValueEnv = {
  now: () => performance.now(),
  setTimer: (fn, ms) => setTimeout(fn, ms),
  clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

/** Keeps `el`'s aria-valuenow and aria-valuetext on the latest level, paced. */
export class MeterValue {
  private level = 0;
  private zone: ZoneName | null = null;
  private unavailable: string | null = null;
  private writtenLevel = -1;
  private writtenZone: ZoneName | null = null;
  private writtenUnavailable: string | null = null;
  private writtenAt = -Infinity;
  private timer: unknown = null;

  constructor(
    private readonly el: Element,
    private readonly env: MeterValueEnv = browserEnv,
  ) {
    el.setAttribute("aria-valuemin", "0");
    el.setAttribute("aria-valuemax", "100");
    // A meter without a value is incomplete; the first set() follows at once and is not held.
    el.setAttribute("aria-valuenow", "0");
  }

  /**
   * Without a zone the words are the number alone. `unavailable` names why there is no level (a
   * lost microphone): it is read instead of a level that would claim silence.
   */
  set(level: number, zone: ZoneName | null = null, unavailable: string | null = null): void {
    this.level = unavailable === null ? Math.round(level) : 0;
    this.zone = zone;
    this.unavailable = unavailable;
    if (this.unchanged()) return;
    if (this.timer !== null) return;
    const wait = this.writtenAt + METER_VALUE_MS - this.env.now();
    if (wait <= 0) this.write();
    // The last level of a burst is written when its turn comes, so the meter never stays behind.
    else this.timer = this.env.setTimer(() => this.write(), wait);
  }

  dispose(): void {
    if (this.timer !== null) this.env.clearTimer(this.timer);
    this.timer = null;
  }

  private write(): void {
    this.timer = null;
    this.writtenAt = this.env.now();
    if (this.unchanged()) return;
    this.writtenLevel = this.level;
    this.writtenZone = this.zone;
    this.writtenUnavailable = this.unavailable;
    this.el.setAttribute("aria-valuenow", String(this.level));
    const words =
      this.unavailable ??
      (this.zone ? `${this.level}, ${zoneWord(this.zone)}` : String(this.level));
    this.el.setAttribute("aria-valuetext", words);
  }

  private unchanged(): boolean {
    return (
      this.level === this.writtenLevel &&
      this.zone === this.writtenZone &&
      this.unavailable === this.writtenUnavailable
    );
  }
}
