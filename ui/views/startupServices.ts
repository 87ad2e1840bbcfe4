// The two services a root view starts once when it is mounted: the update check and the global
// shortcuts. Both give up silently; the page then runs without the banner or the shortcuts.

import { useCallback, useEffect, useRef, useState } from "react";
import { registerGlobalShortcuts, type ShortcutActions } from "../host/globalShortcuts";
import { checkForUpdate } from "../host/updateFlow";

// The banner's "×" holds until the page is loaded again, so also over a fresh root that the
// crash screen's Try Again mounts, which checks for an update anew.
let updateDismissed = false;

/**
 * The version of an update offered at mount, or null; and the banner's dismissal, which lasts
 * until the page is loaded again.
 */
export function useUpdateVersion(): [string | null, () => void] {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    let mounted = true;
    void checkForUpdate().then((r) => {
      if (mounted && !updateDismissed && r.available && r.version) setVersion(r.version);
    });
    return () => {
      mounted = false;
    };
  }, []);
  const dismiss = useCallback(() => {
    updateDismissed = true;
    setVersion(null);
  }, []);
  return [version, dismiss];
}

// A new registration waits for the clean-up of the one before it: a root mounted again right
// after going away would otherwise ask for combinations that the host still holds.
let previous: Promise<unknown> = Promise.resolve();

// The actions of the root mounted now. A combination can outlive the root that registered it
// (when the one after it was refused, it stays registered for the run, and the next root's
// request for it is refused): its presses must reach the root that is there, not the one gone.
let mounted: { current: ShortcutActions } | null = null;

/**
 * Registers the global shortcuts while the calling view is mounted. A press always runs the
 * actions of the latest render of the root mounted now.
 */
export function useGlobalShortcuts(actions: ShortcutActions): void {
  const latest = useRef(actions);
  latest.current = actions;
  useEffect(() => {
    mounted = latest;
    const registered = previous.then(() =>
      registerGlobalShortcuts({
        toggle: () => mounted?.current.toggle(),
        mini: () => mounted?.current.mini(),
      }),
    );
    previous = registered;
    return () => {
      if (mounted === latest) mounted = null;
      previous = registered.then((cleanUp) => cleanUp()).catch(() => {});
    };
  }, []);
}
