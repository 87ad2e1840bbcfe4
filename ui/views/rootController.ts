// What the app root decides besides drawing: its own view flags, the monitoring flow with the
// warm-up step in front of a start, the mini-mode switch, the saved settings applied at start-up
// and the keyboard. No React here, so every rule can be exercised on its own.

import { createStore, type StoreApi } from "zustand/vanilla";
import { audioMonitor, type AudioMonitor } from "../engine/audioMonitor";
import { startInMiniMode, switchMiniMode } from "../host/miniMode";
import { monitorStore, type MonitorStore } from "../engine/monitorStore";
import { roundHalfUp } from "../engine/loudness";
import { chooseMicrophone } from "../host/settings";
import type { MiniPosition } from "../engine/types";
import { sessionStopped } from "../sessions/summaryRecord";

/**
 * The root's view state (the offered update's version is kept by the update check's own hook).
 * None of it is stored; a fresh root starts from these values.
 */
export interface RootViewState {
  /** The session summary is to be shown (in the main view, while stopped). */
  summary: boolean;
  /** The warm-up section is shown, and the next Start begins monitoring at once. */
  warmup: boolean;
  privacy: boolean;
  settings: boolean;
  /** The message of the last failed start, until the next start. */
  startError: string | null;
}

export const INITIAL_ROOT_VIEW: RootViewState = Object.freeze({
  summary: false,
  warmup: false,
  privacy: false,
  settings: false,
  startError: null,
});

export type Monitor = Pick<AudioMonitor, "start" | "stop" | "pause" | "resume">;

export interface RootDeps {
  store: MonitorStore;
  monitor: Monitor;
  /** The text shown after a failed start, in the language shown. */
  micError(): string;
}

const POSITIONS: readonly string[] = ["top-left", "top-right"] satisfies MiniPosition[];

/** Key events aimed at these are the control's own: typing, stepping a slider, picking a row. */
function isEntryField(target: EventTarget | null): boolean {
  if (typeof HTMLElement === "undefined" || !(target instanceof HTMLElement)) return false;
  return (
    target instanceof HTMLInputElement ||
    target instanceof HTMLTextAreaElement ||
    target instanceof HTMLSelectElement ||
    target.isContentEditable
  );
}

/** Buttons press themselves on Space; the window's Space is not theirs to take. */
function isButton(target: EventTarget | null): boolean {
  return (
    typeof HTMLElement !== "undefined" &&
    target instanceof HTMLElement &&
    target.matches("button, [role=button]")
  );
}

export class RootController {
  readonly view: StoreApi<RootViewState> = createStore<RootViewState>()(() => ({
    ...INITIAL_ROOT_VIEW,
  }));
  private readonly deps: RootDeps;
  /**
   * Whether the focus was last moved by Tab rather than by a press of the pointer. A keyboard
   * user on a button expects Space to press it, as everywhere on a desktop; focus left on a
   * button by a click gives Space its meaning for the whole window back.
   */
  private tabbed = false;

  constructor(deps: Partial<RootDeps> & Pick<RootDeps, "micError">) {
    this.deps = { store: monitorStore, monitor: audioMonitor, ...deps };
  }

  private get state() {
    return this.deps.store.getState();
  }

  readonly start = (): void => {
    this.view.setState({ startError: null, warmup: false });
    const failed = () => this.view.setState({ startError: this.deps.micError() });
    // Space opens the warm-up while a start waits for the microphone, as the monitor is not
    // active yet; once it is, that flag would make the next Space start again instead of stop.
    const started = () => this.view.setState({ warmup: false });
    try {
      this.deps.monitor.start(this.state.selectedMic).then(started, failed);
    } catch {
      failed();
    }
  };

  readonly openWarmup = (): void => {
    this.view.setState({ summary: false, warmup: true });
  };

  readonly stop = (): void => {
    this.deps.monitor.stop();
    if (this.state.sessionSeconds > 0) {
      sessionStopped();
      this.view.setState({ summary: true });
    }
  };

  readonly pause = (): void => this.deps.monitor.pause();
  readonly resume = (): void => this.deps.monitor.resume();

  /** The button, Escape, the tray and the global shortcut all switch the same way. */
  readonly switchMiniMode = (): void => switchMiniMode(this.deps.store);

  readonly chooseMicrophone = (id: string): void => chooseMicrophone(id, this.deps.store);

  /**
   * The global start/stop shortcut: it stops, or opens the warm-up, or, pressed while the
   * warm-up is open, starts at once, as Space does.
   */
  readonly toggleShortcut = (): void => {
    if (this.state.isActive) this.stop();
    else if (this.view.getState().warmup) this.start();
    else this.openWarmup();
  };

  readonly closeSummary = (): void => this.view.setState({ summary: false });
  readonly openSettings = (): void => this.view.setState({ settings: true });
  readonly closeSettings = (): void => this.view.setState({ settings: false });
  readonly openPrivacy = (): void => this.view.setState({ privacy: true });
  readonly closePrivacy = (): void => this.view.setState({ privacy: false });

  /**
   * The saved settings, each field on its own; anything but a record changes nothing. Nothing
   * is saved back: these are the values the file already holds.
   */
  readonly applyConfig = (record: unknown): void => {
    if (record === null || typeof record !== "object" || Array.isArray(record)) return;
    const r = record as Record<string, unknown>;
    const s = this.state;
    if (typeof r.threshold === "number" && Number.isFinite(r.threshold)) {
      // The file takes any number, but the limit is a whole level: a hand-edited 65.5 or 120
      // would be stored with every session, and the history drops such records as damaged.
      s.setThreshold(Math.min(100, Math.max(0, roundHalfUp(r.threshold))));
    }
    if (typeof r.selected_mic === "string" && r.selected_mic !== "") {
      s.setSelectedMic(r.selected_mic);
    }
    if (r.sound_alerts === true) s.setSoundAlerts(true);
    if (typeof r.mini_position === "string" && POSITIONS.includes(r.mini_position)) {
      s.setMiniPosition(r.mini_position as MiniPosition);
    }
    if (r.mini_mode_default === true) {
      startInMiniMode(
        typeof r.mini_position === "string" && r.mini_position !== ""
          ? r.mini_position
          : "top-right",
        this.deps.store,
      );
    }
  };

  /** The window's pointer presses, which end keyboard navigation. */
  readonly onPointerDown = (): void => {
    this.tabbed = false;
  };

  /** The window's key handler, for every view. Case matters: P and R do nothing. */
  readonly onKeyDown = (e: KeyboardEvent): void => {
    if (e.key === "Tab") this.tabbed = true;
    if (isEntryField(e.target)) return;
    const s = this.state;
    switch (e.key) {
      case " ":
        if (this.tabbed && isButton(e.target)) break;
        e.preventDefault();
        // A held key repeats: each action is one press, or holding Space would cycle through
        // warm-up, start and stop, and holding Escape would flip the window many times a second.
        if (e.repeat) break;
        if (this.view.getState().warmup) this.start();
        else if (s.isActive) this.stop();
        else this.openWarmup();
        break;
      case "p":
        if (!s.isActive) break;
        e.preventDefault();
        if (e.repeat) break;
        if (s.isPaused) this.resume();
        else this.pause();
        break;
      case "Escape":
        e.preventDefault();
        if (!e.repeat) this.switchMiniMode();
        break;
      case "r":
        if (s.isActive || s.sessionSeconds <= 0) break;
        s.resetSession();
        this.closeSummary();
        break;
    }
  };
}
