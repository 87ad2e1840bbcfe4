// The host's one way into the page besides the tray's mini-mode script: it runs
//   window.__tonvelaHostEvent && window.__tonvelaHostEvent({ type: "...", ... })
// with a JSON object literal, for events of its facilities (for example a global shortcut
// press: { type: "shortcut", shortcut: "<the text given to shortcut.register>", state: "Pressed" }).
// Listeners are chosen by `type`; an event nobody listens for is dropped.

export interface HostEvent {
  type: string;
  [field: string]: unknown;
}

type Listener = (event: HostEvent) => void;

export const HOST_EVENT_ENTRY = "__tonvelaHostEvent";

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

/** Publishes the entry on the page's global object; doing it again changes nothing. */
export function installHostEventEntry(target: Window | undefined = globalThis.window): void {
  if (target && target.__tonvelaHostEvent !== dispatchHostEvent) {
    target.__tonvelaHostEvent = dispatchHostEvent;
  }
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
