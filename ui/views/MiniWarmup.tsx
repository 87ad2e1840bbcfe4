// The warm-up before a start, as the mini bar shows it: the breathing phase and the time left.
// A start asked for from the bar (the global shortcut, Space) would otherwise wait behind a
// warm-up that nothing on screen shows. It redraws once a second, and ends in a start.

import { memo, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { CYCLE_MS, breathAt, type BreathPhase } from "./breathingPace";
import { formatMiniTimer } from "./format";

/** As long as the main view's warm-up: three breaths. */
export const MINI_WARMUP_MS = 3 * CYCLE_MS;

interface Shown {
  phase: BreathPhase;
  secondsLeft: number;
}

function shownAt(elapsedMs: number): Shown {
  return {
    phase: breathAt(elapsedMs).phase,
    secondsLeft: Math.ceil((MINI_WARMUP_MS - elapsedMs) / 1000),
  };
}

export const MiniWarmup = memo(function MiniWarmup({ onDone }: { onDone(): void }) {
  const { t } = useTranslation();
  const [shown, setShown] = useState<Shown>(() => shownAt(0));
  const onDoneRef = useRef(onDone);
  useEffect(() => {
    onDoneRef.current = onDone;
  }, [onDone]);

  useEffect(() => {
    const start = Date.now();
    let timer: ReturnType<typeof setTimeout>;
    const step = () => {
      const elapsed = Date.now() - start;
      if (elapsed >= MINI_WARMUP_MS) {
        onDoneRef.current();
        return;
      }
      setShown(shownAt(elapsed));
      // At the next whole second of the warm-up, when the time left (and maybe the phase)
      // changes.
      timer = setTimeout(step, 1000 - (elapsed % 1000));
    };
    timer = setTimeout(step, 1000);
    return () => clearTimeout(timer);
  }, []);

  return (
    <>
      <span id="mini-warmup" className="mini-bar__warmup" data-testid="mini-warmup">
        {t(`breathing.${shown.phase}`)}
      </span>
      <span id="mini-warmup-time" className="mini-bar__timer">
        {formatMiniTimer(shown.secondsLeft)}
      </span>
    </>
  );
});
