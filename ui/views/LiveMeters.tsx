// The meters wired to the live store. Each wrapper subscribes to exactly the fields its view
// draws, so the view around them does not redraw on every level; the gauge, the bars and the
// trace take the level and the history from the store themselves, without a React render.

import { memo, useCallback } from "react";
import { monitorStore } from "../engine/monitorStore";
import { useMonitor } from "./useMonitor";
import { StoreBarMeter } from "./BarMeter";
import { BreathingExercise } from "./BreathingExercise";
import { StoreLevelGauge } from "./LevelGauge";
import { StoreLevelTrace } from "./LevelTrace";
import { VocalRestBanner } from "./VocalRestBanner";

export const LiveLevelGauge = memo(function LiveLevelGauge() {
  const threshold = useMonitor((s) => s.threshold);
  const zone = useMonitor((s) => s.zone);
  return <StoreLevelGauge threshold={threshold} zone={zone} />;
});

export const LiveBarMeter = StoreBarMeter;

export const LiveLevelTrace = memo(function LiveLevelTrace() {
  const threshold = useMonitor((s) => s.threshold);
  return <StoreLevelTrace threshold={threshold} />;
});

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
