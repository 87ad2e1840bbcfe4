// The one mini-mode switch shared by the button, the Escape key, the tray and the global
// shortcut: the store changes first, then the host is told without waiting (its answer changes
// nothing on the page).

import { invokeHost } from "../bridge/invokeHost";
import { monitorStore, type MonitorStore } from "../engine/monitorStore";

declare global {
  interface Window {
    __toggleMiniMode?: () => void;
  }
}

export function switchMiniMode(store: MonitorStore = monitorStore): void {
  const s = store.getState();
  const next = !s.isMiniMode;
  s.toggleMiniMode();
  invokeHost("set_mini_mode", {
    active: next,
    position: store.getState().miniPosition,
  }).catch(() => {});
}

/**
 * Starts in mini mode, as the saved settings ask. The saved corner goes to the host as it was
 * saved, even one the store did not take.
 */
export function startInMiniMode(position: string, store: MonitorStore = monitorStore): void {
  store.getState().setMiniMode(true);
  invokeHost("set_mini_mode", { active: true, position }).catch(() => {});
}

/**
 * Back to the main window (a click on the bar, a crash while the bar shows). The host is told
 * only that mini mode ends; it restores the window from what it kept.
 */
export function leaveMiniMode(): void {
  monitorStore.getState().toggleMiniMode();
  invokeHost("set_mini_mode", { active: false }).catch(() => {});
}

/** The mini window's height: taller while the recommendation row shows under the bar. */
export function requestMiniBarHeight(height: number): void {
  invokeHost("set_mini_mode", {
    active: true,
    position: monitorStore.getState().miniPosition,
    height,
  }).catch(() => {});
}
