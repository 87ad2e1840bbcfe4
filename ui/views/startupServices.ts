// The two services a root view starts once when it is mounted: the update check and the global
// shortcuts. Both give up silently; the page then runs without the banner or the shortcuts.

import { useCallback, useEffect, useRef, useState } from "react";
import { registerGlobalShortcuts, type ShortcutActions } from "../engine/globalShortcuts";
import { checkForUpdate } from "../engine/updateFlow";

/**
 * The version of an update offered at mount, or null; and the banner's dismissal, which lasts
 * until the page is loaded again.
 */
export function useUpdateVersion(): [string | null, () => void] {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    let mounted = true;
    void checkForUpdate().then((r) => {
      if (mounted && r.available && r.version) setVersion(r.version);
    });
    return () => {
      mounted = false;
    };
  }, []);
  const dismiss = useCallback(() => setVersion(null), []);
  return [version, dismiss];
}

// A new registration waits for the clean-up of the one before it: a root mounted again right
// after going away would otherwise ask for combinations that the host still holds.
let previous: Promise<unknown> = Promise.resolve();

/**
 * Registers the global shortcuts while the calling view is mounted. A press always runs the
 * actions of the latest render.
 */
export function useGlobalShortcuts(actions: ShortcutActions): void {
  const latest = useRef(actions);
  latest.current = actions;
  useEffect(() => {
    const registered = previous.then(() =>
      registerGlobalShortcuts({
        toggle: () => latest.current.toggle(),
        mini: () => latest.current.mini(),
      }),
    );
    previous = registered;
    return () => {
      previous = registered.then((cleanUp) => cleanUp()).catch(() => {});
    };
  }, []);
}
