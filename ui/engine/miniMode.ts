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
