// The page's one polite live region, and the session moments said through it. It lives beside
// every view, so a switch to the mini bar or a wizard screen does not cut an announcement off.

import { useLayoutEffect, useRef } from "react";
import { monitorStore } from "../engine/monitorStore";
import { installAnnouncer, monitorAnnouncement } from "./announcer";

export function LiveAnnouncements() {
  const region = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const say = installAnnouncer(region.current!, {
      now: () => performance.now(),
      isHidden: () => document.hidden,
      alertsWanted: () => monitorStore.getState().soundAlerts,
      setTimer: (fn, ms) => setTimeout(fn, ms),
      clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
    });
    // Told of every frame, also while hidden (the alert the user asked for still goes out);
    // the rules only compare a few fields, so a frame with nothing to say costs next to nothing.
    const stop = monitorStore.subscribe((s, prev) => {
      const a = monitorAnnouncement(s, prev);
      if (a) say(a);
    });
    return () => {
      stop();
      say.end();
    };
  }, []);
  return (
    <div
      ref={region}
      className="sr-only"
      role="status"
      aria-live="polite"
      data-testid="live-region"
    />
  );
}
