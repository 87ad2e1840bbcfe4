// The one mini-mode switch shared by the button, the Escape key, the tray and the global
// shortcut: the store changes first, then the host is told without waiting (its answer changes
// nothing on the page).

import { invokeHost } from "../bridge/invokeHost";
import { monitorStore, type MonitorStore } from "./monitorStore";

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
