// The settings the user changes from the page. Each change goes to the store first and then,
// as one record of the five settings the page keeps, to the host without waiting. The window
// position is the host's own business and is never sent.

import { invokeHost } from "../bridge/invokeHost";
import { monitorStore, type MonitorStore } from "../engine/monitorStore";

export function settingsRecord(store: MonitorStore = monitorStore) {
  const s = store.getState();
  return {
    threshold: s.threshold,
    selected_mic: s.selectedMic,
    mini_mode_default: s.isMiniMode,
    sound_alerts: s.soundAlerts,
    mini_position: s.miniPosition,
  };
}

export function saveSettings(store: MonitorStore = monitorStore): void {
  invokeHost("save_config", { config: settingsRecord(store) }).catch(() => {
    // The store already holds the change; the next successful save writes it.
  });
}

/** The main window's choice of input device, which is kept for the next launch. */
export function chooseMicrophone(id: string, store: MonitorStore = monitorStore): void {
  store.getState().setSelectedMic(id);
  saveSettings(store);
}

export function toggleSoundAlerts(store: MonitorStore = monitorStore): void {
  store.getState().setSoundAlerts(!store.getState().soundAlerts);
  saveSettings(store);
}

export function toggleMiniPosition(store: MonitorStore = monitorStore): void {
  const next = store.getState().miniPosition === "top-right" ? "top-left" : "top-right";
  store.getState().setMiniPosition(next);
  saveSettings(store);
}
