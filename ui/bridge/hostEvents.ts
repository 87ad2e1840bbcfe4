// Events of the host's facilities, for example a global shortcut press
//   { type: "shortcut", shortcut: "<the text given to shortcut.register>", state: "Pressed" }.
// The host dispatches each as a window event whose `detail` is the event:
//   window.dispatchEvent(new CustomEvent("tonvela-host-event", { detail: EVENT }))
// `window.__tonvelaHostEvent(EVENT)` takes the same events; the host does not use it, but a test
// driving the real page can hand one in without building a DOM event.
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
