// The host's one way into the page besides the tray's mini-mode script: events of its
// facilities, for example a global shortcut press
//   { type: "shortcut", shortcut: "<the text given to shortcut.register>", state: "Pressed" }.
// The host runs a script that hands the event, a JSON object literal, to the page in either of
// two forms:
//   window.__tonvelaHostEvent && window.__tonvelaHostEvent(EVENT)
//   window.dispatchEvent(new CustomEvent("tonvela-host-event", { detail: EVENT }))
// Listeners are chosen by `type`; an event nobody listens for is dropped.

export interface HostEvent {
  type: string;
  [field: string]: unknown;
}

type Listener = (event: HostEvent) => void;

export const HOST_EVENT_ENTRY = "__tonvelaHostEvent";
export const HOST_EVENT_NAME = "tonvela-host-event";

declare global {
  interface Window {
    __tonvelaHostEvent?: (event: unknown) => void;
  }
}

const listeners = new Map<string, Set<Listener>>();

/** Hands one event to the listeners of its type. Anything that is not an event is ignored. */
export function dispatchHostEvent(event: unknown): void {
  if (typeof event !== "object" || event === null || Array.isArray(event)) return;
  const type = (event as { type?: unknown }).type;
  if (typeof type !== "string") return;
  for (const fn of [...(listeners.get(type) ?? [])]) {
    // One failing listener must not keep the event from the others, nor surface in the host.
    try {
      fn(event as HostEvent);
    } catch {
      // ignored
    }
  }
}

const fromDomEvent = (e: Event) => dispatchHostEvent((e as CustomEvent<unknown>).detail);
const installedOn = new WeakSet<Window>();

/** Publishes the entry on the page's global object; doing it again changes nothing. */
export function installHostEventEntry(target: Window | undefined = globalThis.window): void {
  if (!target || installedOn.has(target)) return;
  installedOn.add(target);
  target.__tonvelaHostEvent = dispatchHostEvent;
  target.addEventListener(HOST_EVENT_NAME, fromDomEvent);
}

/** Listens for host events of one type until the returned function is called. */
export function onHostEvent(type: string, fn: Listener): () => void {
  installHostEventEntry();
  let set = listeners.get(type);
  if (!set) listeners.set(type, (set = new Set()));
  set.add(fn);
  return () => {
    set.delete(fn);
  };
}
