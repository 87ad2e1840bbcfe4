// Events the host sends the page on its own, such as a press of a global shortcut: each one is
// a "tonvela-host-event" DOM event on window whose detail is the event record. The host has no
// release events to send (X11 reports none for a grabbed key), so shortcuts arrive as presses.

export const HOST_EVENT = "tonvela-host-event";

export interface ShortcutEvent {
  type: "shortcut";
  /** The accelerator text exactly as the page registered it. */
  shortcut: string;
  state: "Pressed" | "Released";
}

export type HostEvent = ShortcutEvent;

/** Calls `listener` with every host event until the returned function is called. */
export function onHostEvent(listener: (event: HostEvent) => void): () => void {
  const handler = (event: Event) => listener((event as CustomEvent<HostEvent>).detail);
  window.addEventListener(HOST_EVENT, handler);
  return () => window.removeEventListener(HOST_EVENT, handler);
}
