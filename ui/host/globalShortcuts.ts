// System-wide key combinations: one starts or stops monitoring, the other switches mini mode.
// They work while another program has the focus, so they go through the host; a press comes
// back as a host event. Without the host, or when a combination is refused, the program simply
// runs without them: nothing is shown.

import { hostAvailable, invokeHost } from "../bridge/invokeHost";
import { onHostEvent, type HostEvent } from "../bridge/hostEvents";

export interface ShortcutBindings {
  toggle: string;
  mini: string;
}

export interface ShortcutActions {
  toggle(): void;
  mini(): void;
}

export const SHORTCUTS_KEY = "tonvela_shortcuts";

export const DEFAULT_SHORTCUTS: Readonly<ShortcutBindings> = Object.freeze({
  toggle: "CommandOrControl+Shift+V",
  mini: "CommandOrControl+Shift+M",
});

/**
 * The bindings in force: the defaults, with every field of a stored JSON override laid over
 * them. The override is read only, never written, and its fields are passed on unchecked; a
 * field that is not a usable text fails at registration.
 */
export function loadShortcutBindings(
  storage?: Storage,
): Record<string, unknown> & ShortcutBindings {
  const defaults = { ...DEFAULT_SHORTCUTS };
  try {
    const raw = (storage ?? localStorage).getItem(SHORTCUTS_KEY);
    if (!raw) return defaults;
    const parsed: unknown = JSON.parse(raw);
    return { ...defaults, ...(parsed as object) };
  } catch {
    return defaults;
  }
}

export interface ShortcutDeps {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  hostAvailable(): boolean;
  onHostEvent(type: string, fn: (event: HostEvent) => void): () => void;
  storage?: Storage;
}

const defaultDeps: ShortcutDeps = {
  invoke: (cmd, args) => invokeHost(cmd, args),
  hostAvailable: () => hostAvailable(),
  onHostEvent: (type, fn) => onHostEvent(type, fn),
};

const nothing = () => {};

/**
 * Registers `toggle`, then `mini`. Gives the clean-up that releases every combination of the
 * program, or, when any step fails, a clean-up that does nothing: a combination registered
 * before the failing step stays in force for the rest of the run, and the defaults are not
 * tried in place of a refused override.
 */
export async function registerGlobalShortcuts(
  actions: ShortcutActions,
  deps: ShortcutDeps = defaultDeps,
): Promise<() => void> {
  const stopListening: (() => void)[] = [];
  try {
    if (!deps.hostAvailable()) return nothing;
    const bindings = loadShortcutBindings(deps.storage);
    for (const name of ["toggle", "mini"] as const) {
      const accelerator: unknown = bindings[name];
      if (typeof accelerator !== "string") return nothing;
      const action = actions[name];
      // Listening first: a press right after the host takes the combination is not lost.
      const stop = deps.onHostEvent("shortcut", (e) => {
        // Releases, where the host reports them, run nothing.
        if (e.shortcut === accelerator && e.state === "Pressed") action();
      });
      try {
        await deps.invoke("shortcut.register", { shortcut: accelerator });
      } catch {
        stop();
        return nothing;
      }
      stopListening.push(stop);
    }
  } catch {
    return nothing;
  }
  return () => {
    for (const stop of stopListening) stop();
    deps.invoke("shortcut.unregister_all").catch(nothing);
  };
}
