// Paced breathing: a circle that grows breathing in and shrinks breathing out. The per-frame
// progress goes straight to the two animated attributes; React only redraws when the phase or
// the cycle count changes, a few times per cycle.

import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import {
  RING_CIRCUMFERENCE,
  RING_RADIUS,
  breathAt,
  discScale,
  ringOffset,
  type BreathPhase,
} from "./breathingPace";
import "./BreathingExercise.css";

export interface BreathingExerciseProps {
  /** Breaths to pace; 0 paces without end and shows no counter. */
  cycles?: number;
  /** Called once when the given number of cycles has passed. */
  onComplete?: () => void;
  /** When given, a Skip button calls it. */
  onSkip?: () => void;
}

export function BreathingExercise({ cycles = 0, onComplete, onSkip }: BreathingExerciseProps) {
  const { t } = useTranslation();
  const [phase, setPhase] = useState<BreathPhase>("inhale");
  const [completed, setCompleted] = useState(0);
  const discRef = useRef<HTMLDivElement>(null);
  const ringRef = useRef<SVGCircleElement>(null);
  const onCompleteRef = useRef(onComplete);
  useEffect(() => {
    onCompleteRef.current = onComplete;
  }, [onComplete]);

  useEffect(() => {
    const start = Date.now();
    let counted = 0;
    let fired = false;
    let frame = 0;

    const draw = (p: BreathPhase, progress: number) => {
      if (discRef.current) discRef.current.style.transform = `scale(${discScale(p, progress)})`;
      ringRef.current?.setAttribute("stroke-dashoffset", String(ringOffset(p, progress)));
    };

    const step = () => {
      const now = breathAt(Date.now() - start);
      if (now.cycle > counted) {
        counted = now.cycle;
        setCompleted(counted);
        if (cycles > 0 && counted >= cycles) {
          // Done: the last picture stays as it is and no more frames are asked for.
          if (!fired) {
            fired = true;
            onCompleteRef.current?.();
          }
          return;
        }
      }
      setPhase(now.phase);
      draw(now.phase, now.progress);
      frame = requestAnimationFrame(step);
    };

    draw("inhale", 0);
    frame = requestAnimationFrame(step);
    return () => cancelAnimationFrame(frame);
  }, [cycles]);

  return (
    <div className="breathing panel-tinted" data-phase={phase}>
      <div className="breathing__visual">
        <svg width={64} height={64} viewBox="0 0 64 64" className="breathing__ring">
          <circle
            cx={32}
            cy={32}
            r={RING_RADIUS}
            fill="none"
            stroke="rgba(0, 188, 212, 0.12)"
            strokeWidth={4}
          />
          <circle
            ref={ringRef}
            cx={32}
            cy={32}
            r={RING_RADIUS}
            fill="none"
            stroke="rgba(0, 188, 212, 0.6)"
            strokeWidth={4}
            strokeLinecap="round"
            strokeDasharray={RING_CIRCUMFERENCE}
            // The first paint may come before the first frame: start empty, as breathing in does.
            strokeDashoffset={RING_CIRCUMFERENCE}
            transform="rotate(-90 32 32)"
          />
        </svg>
        <div ref={discRef} className="breathing__disc" style={{ transform: "scale(0.5)" }} />
      </div>
      <div className="breathing__text">
        <span className="breathing__phase">
          {t(phase === "inhale" ? "breathing.inhale" : "breathing.exhale")}
        </span>
        <span className="breathing__hint">{t("breathing.hint")}</span>
        {cycles > 0 && (
          <span className="breathing__count">
            {t("breathing.cyclesLeft", { count: cycles - completed })}
          </span>
        )}
      </div>
      {onSkip && (
        <button type="button" className="breathing__skip" onClick={onSkip}>
          {t("breathing.skip")}
        </button>
      )}
    </div>
  );
}
