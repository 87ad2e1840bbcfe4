// The first thing a launch shows: a welcome, how the limit is found, a short breathing warm-up,
// ten seconds of listening, and the proposed limit. Nothing here is saved; the limit reaches the
// settings file with the next settings write.

import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import i18next from "i18next";
import { useTranslation } from "react-i18next";
import { RichText } from "../i18n/RichText";
import {
  LISTENING_SECONDS,
  ListeningRun,
  browserListeningDeps,
  type ListeningResult,
  type ListeningRunDeps,
} from "../engine/listeningRun";
import { displayLevel } from "../engine/loudness";
import { monitorStore } from "../engine/monitorStore";
import { announce } from "./announcer";
import { BreathingExercise } from "./BreathingExercise";
import { MeterValue } from "./meterValue";
import { MicSelector } from "./MicSelector";
import { Overlay } from "./Overlay";
import { useMonitor } from "./useMonitor";
import "./CalibrationWizard.css";

export type WizardStep = "intro" | "how" | "breathe" | "listening" | "result";

const FEATURES = [
  "featureCalibration",
  "featureZones",
  "featureAlerts",
  "featureCooldown",
  "featureStreaks",
  "featureScoring",
] as const;

export interface CalibrationWizardProps {
  /** Called after the wizard has set the calibrated flag. */
  onComplete?: () => void;
  /** Replaces the platform's capture, frames and timers of the listening runs. */
  runDeps?: Partial<ListeningRunDeps>;
}

function meterColour(level: number): string {
  if (level > 80) return "var(--zone-too-loud)";
  if (level > 50) return "var(--zone-good)";
  return "var(--zone-quiet)";
}

export function CalibrationWizard({ onComplete, runDeps }: CalibrationWizardProps) {
  const { t } = useTranslation();
  const selectedMic = useMonitor((s) => s.selectedMic);
  const [step, setStep] = useState<WizardStep>("intro");
  const [secondsLeft, setSecondsLeft] = useState(LISTENING_SECONDS);
  const [level, setLevel] = useState(0);
  const [result, setResult] = useState<ListeningResult>({ average: 0, suggested: 70 });
  const [micFailed, setMicFailed] = useState(false);
  const run = useRef<ListeningRun | null>(null);
  const deps = useRef(runDeps);

  const listen = useCallback(() => {
    run.current?.dispose();
    setStep("listening");
    setSecondsLeft(LISTENING_SECONDS);
    setLevel(0);
    setMicFailed(false);
    announce(i18next.t("a11y.listeningStart"));
    const current = new ListeningRun(
      { ...browserListeningDeps(), ...deps.current },
      {
        onLevel: setLevel,
        onSecondsLeft: setSecondsLeft,
        onResult: (r) => {
          setResult(r);
          setStep("result");
          announce(i18next.t("a11y.listeningEnd", { value: r.suggested }));
        },
        onError: () => setMicFailed(true),
      },
    );
    run.current = current;
    void current.start(monitorStore.getState().selectedMic);
  }, []);

  // The listening meter's value for assistive technology, paced like the main gauge's.
  const meterRef = useRef<HTMLDivElement>(null);
  const meter = useRef<MeterValue | null>(null);
  const meterShown = step === "listening" && !micFailed;
  useLayoutEffect(() => {
    if (!meterShown) return;
    const m = new MeterValue(meterRef.current!);
    meter.current = m;
    return () => {
      m.dispose();
      meter.current = null;
    };
  }, [meterShown]);
  useLayoutEffect(() => meter.current?.set(level), [level]);

  // Leaving at any step gives back whatever a run holds.
  useEffect(
    () => () => {
      run.current?.dispose();
      run.current = null;
    },
    [],
  );

  const finish = (limit?: number) => {
    const s = monitorStore.getState();
    if (limit !== undefined) s.setThreshold(limit);
    s.setCalibrated(true);
    onComplete?.();
  };
  const setManually = (
    <button type="button" className="btn-secondary wizard__secondary" onClick={() => finish()}>
      {t("calibration.setManually")}
    </button>
  );
  const redo = (
    <button type="button" className="btn-secondary wizard__secondary" onClick={listen}>
      {t("calibration.redo")}
    </button>
  );

  let body;
  switch (step) {
    case "intro":
      body = (
        <>
          <h2 className="wizard__title">{t("calibration.welcomeTitle")}</h2>
          <p className="wizard__text">{t("calibration.welcomeText")}</p>
          <ul className="wizard__features">
            {FEATURES.map((f) => (
              <li key={f}>
                <strong>{t(`calibration.${f}`)}</strong> — {t(`calibration.${f}Desc`)}
              </li>
            ))}
          </ul>
          <div className="wizard__buttons">
            <button type="button" className="btn-primary" onClick={() => setStep("how")}>
              {t("calibration.next")}
            </button>
            <button
              type="button"
              className="btn-secondary wizard__secondary"
              onClick={() => finish()}
            >
              {t("calibration.skipSetup")}
            </button>
          </div>
        </>
      );
      break;
    case "how":
      body = (
        <>
          <h2 className="wizard__title">{t("calibration.howTitle")}</h2>
          <p className="wizard__text">
            <RichText i18nKey="calibration.howText1" />
          </p>
          <p className="wizard__text">
            <RichText i18nKey="calibration.howText2" />
          </p>
          <p className="wizard__instruction">{t("calibration.howInstruction")}</p>
          {/* Used for this run only: the choice is not written to the settings file. */}
          <MicSelector
            selectedId={selectedMic}
            onChoose={(id) => monitorStore.getState().setSelectedMic(id)}
          />
          <div className="wizard__buttons">
            <button type="button" className="btn-primary" onClick={() => setStep("breathe")}>
              {t("calibration.next")}
            </button>
            {setManually}
          </div>
        </>
      );
      break;
    case "breathe":
      body = (
        <>
          <h2 className="wizard__title">{t("calibration.warmupTitle")}</h2>
          <p className="wizard__text">{t("calibration.warmupText")}</p>
          <BreathingExercise cycles={3} onComplete={listen} onSkip={listen} />
        </>
      );
      break;
    case "listening":
      body = (
        <>
          <h2 className="wizard__title">{t("calibration.listeningTitle")}</h2>
          {micFailed ? (
            <>
              <p role="alert" className="wizard__error">
                {t("app.micError")}
              </p>
              <div className="wizard__buttons">
                {redo}
                {setManually}
              </div>
            </>
          ) : (
            <>
              <div
                ref={meterRef}
                className="wizard__meter"
                role="meter"
                aria-label={t("a11y.listeningLevel")}
              >
                <div
                  className="wizard__meter-fill"
                  data-testid="wizard-meter"
                  style={{ width: `${displayLevel(level)}%`, background: meterColour(level) }}
                />
              </div>
              <div className="wizard__countdown" data-testid="wizard-countdown">
                {secondsLeft}s
              </div>
              <p className="wizard__text">{t("calibration.listeningHint")}</p>
            </>
          )}
        </>
      );
      break;
    case "result":
      body = (
        <>
          <h2 className="wizard__title">{t("calibration.completeTitle")}</h2>
          <div className="wizard__figures">
            <div>
              <div className="wizard__figure" data-testid="wizard-average">
                {result.average}
              </div>
              <div className="wizard__figure-label">{t("calibration.avgLevel")}</div>
            </div>
            <div>
              <div className="wizard__figure" data-testid="wizard-suggested">
                {result.suggested}
              </div>
              <div className="wizard__figure-label">{t("calibration.suggestedLimit")}</div>
            </div>
          </div>
          <p className="wizard__text">
            <RichText i18nKey="calibration.completeText" />
          </p>
          <div className="wizard__buttons">
            <button type="button" className="btn-primary" onClick={() => finish(result.suggested)}>
              {t("calibration.useSetting")}
            </button>
            {redo}
            {setManually}
          </div>
        </>
      );
      break;
  }

  return (
    <Overlay cardClassName="wizard" label={t("app.title")}>
      <div className="wizard__body" data-step={step}>
        {body}
      </div>
    </Overlay>
  );
}
