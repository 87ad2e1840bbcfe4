// The one mini-mode switch shared by the button, the Escape key and the tray: the store changes
// first, then the host is told without waiting (its answer changes nothing on the page).

import { invokeHost } from "../bridge/invokeHost";
import { monitorStore } from "./monitorStore";

declare global {
  interface Window {
    __toggleMiniMode?: () => void;
  }
}

export function switchMiniMode(): void {
  const s = monitorStore.getState();
  const next = !s.isMiniMode;
  s.toggleMiniMode();
  invokeHost("set_mini_mode", {
    active: next,
    position: monitorStore.getState().miniPosition,
  }).catch(() => {});
}

/**
 * A click on the mini bar: back to the main window. The host is told only that mini mode ends;
 * it restores the window from what it kept.
 */
export function leaveMiniModeFromBar(): void {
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
