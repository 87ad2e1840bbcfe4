// The wellness items wired to the live store. Each wrapper subscribes to exactly the fields it
// needs, so the view around them does not redraw on every level.

import { memo, useCallback } from "react";
import { monitorStore } from "../engine/monitorStore";
import { useMonitor } from "./useMonitor";
import { BreathingExercise } from "./BreathingExercise";
import { VocalRestBanner } from "./VocalRestBanner";

/** Calming breaths while a cooldown runs; each cooldown starts again at "Breathe in". */
export const CooldownBreathing = memo(function CooldownBreathing() {
  const show = useMonitor((s) => s.isActive && s.isCoolingDown);
  return show ? <BreathingExercise cycles={0} /> : null;
});

export const LiveVocalRest = memo(function LiveVocalRest() {
  const show = useMonitor((s) => s.isActive && s.showMicroRest);
  const dismiss = useCallback(() => monitorStore.getState().dismissMicroRest(), []);
  return show ? <VocalRestBanner onDismiss={dismiss} /> : null;
});
