// The full window: header with the session clock, the meters, the limit, the microphone, the
// wellness items, the history and a recommendation while stopped, the warm-up before a start,
// the controls and the footer, with the summary and the two panels above it.

import {
  memo,
  useLayoutEffect,
  useRef,
  useSyncExternalStore,
  type CSSProperties,
  type ReactNode,
} from "react";
import { useTranslation } from "react-i18next";
import { useStore } from "zustand";
import { formatMinSec } from "../sessions/durationText";
import type { SponsorRotation } from "../sponsors/rotation";
import { BarMeter } from "./BarMeter";
import { BreathingExercise } from "./BreathingExercise";
import { useFadedColor } from "./drawing/easing";
import { ExportButton } from "./ExportButton";
import { HistoryPanel } from "./HistoryPanel";
import { LevelGauge } from "./LevelGauge";
import { LevelTrace } from "./LevelTrace";
import { CooldownBreathing, LiveVocalRest } from "./LiveWellness";
import { MicSelector } from "./MicSelector";
import { alertPulse, motionValue, useMotionClock } from "./drawing/motion";
import { PrivacyPanel } from "./PrivacyPanel";
import type { RootController, RootViewState } from "./rootController";
import { SessionSummary } from "./SessionSummary";
import { SettingsPanel } from "./SettingsPanel";
import { SponsorCard } from "./SponsorCard";
import { StatsStrip } from "./StatsStrip";
import { ThresholdSlider } from "./ThresholdSlider";
import { UpdateBanner } from "./UpdateBanner";
import { useMonitor } from "./useMonitor";
import "./MainView.css";

const TOO_LOUD_BORDER = "inset 0 0 0 2px var(--zone-too-loud)";
/** A new zone's background fades in over this long. */
const ZONE_FADE_MS = 150;

/** The pulse at `p` (0 at rest, 1 at its midpoint): a thicker border and a wider, stronger glow. */
function pulseShadow(p: number): string {
  const border = 2 + p;
  const glow = 8 + 12 * p;
  const alpha = 0.3 + 0.4 * p;
  return (
    `inset 0 0 0 ${border.toFixed(2)}px var(--zone-too-loud), ` +
    `0 0 ${glow.toFixed(2)}px rgba(255, 23, 68, ${alpha.toFixed(3)})`
  );
}

/**
 * The alert look of tier `tier`, `elapsedMs` into its motion; without an elapsed time (reduced
 * motion) the pulse rests at its start and nothing shakes, so only the colours remain.
 */
export function alertStyle(tier: number, elapsedMs: number | undefined): CSSProperties {
  if (tier <= 0) return {};
  if (tier === 1) return { boxShadow: TOO_LOUD_BORDER };
  const p = elapsedMs === undefined ? 0 : alertPulse(tier, elapsedMs);
  const style: CSSProperties = { boxShadow: pulseShadow(p) };
  if (tier >= 3 && elapsedMs !== undefined) {
    const px = Math.round(motionValue("alertShake", elapsedMs) * 100) / 100;
    style.transform = `translateX(${px.toFixed(2)}px)`;
  }
  return style;
}

/**
 * The main column. Only this redraws for the zone's background and the alert tier; the content
 * is handed in ready-made and is not redrawn along.
 */
function AlertColumn({ children }: { children: ReactNode }) {
  const isActive = useMonitor((s) => s.isActive);
  const zoneBg = useMonitor((s) => s.zone.bg);
  const bg = useFadedColor(isActive ? zoneBg : null, ZONE_FADE_MS);
  // A lost microphone raises no alert: the tier it had stands still with the clocks.
  const tier = useMonitor((s) => (s.isActive && !s.micLost ? s.effectiveTier : 0));
  const elapsed = useMotionClock(tier >= 2 ? `tier${tier}` : null);
  const style: CSSProperties =
    isActive && bg !== null ? { background: bg, ...alertStyle(tier, elapsed) } : {};
  return (
    <main className="main-view" data-tier={tier} style={style}>
      {children}
    </main>
  );
}

/** Redrawn once a second while monitoring; blinks while paused. */
function SessionTimer() {
  const isActive = useMonitor((s) => s.isActive);
  const isPaused = useMonitor((s) => s.isPaused);
  const seconds = useMonitor((s) => s.sessionSeconds);
  if (!isActive) return null;
  return (
    <span
      className={isPaused ? "main-view__timer main-view__timer--paused" : "main-view__timer"}
      data-testid="session-timer"
    >
      {formatMinSec(seconds)}
    </span>
  );
}

/** What the monitor hears from: lost and waiting, or another device it now follows. */
function MicNotice() {
  const { t } = useTranslation();
  const lost = useMonitor((s) => s.isActive && s.micLost);
  const inUse = useMonitor((s) => (s.isActive ? s.micInUse : ""));
  if (!lost && !inUse) return null;
  return (
    <p className="main-view__mic-notice" role="status" data-testid="mic-notice">
      {lost ? t("app.micLost") : t("app.micInUse", { device: inUse })}
    </p>
  );
}

function RootSponsor({ rotation }: { rotation: SponsorRotation }) {
  useSyncExternalStore(
    (l) => rotation.subscribe(l),
    () => rotation.version,
  );
  return <SponsorCard sponsor={rotation.current} settled={rotation.settled} />;
}

const Controls = memo(function Controls({
  controller,
  warmup,
}: {
  controller: RootController;
  warmup: boolean;
}) {
  const { t } = useTranslation();
  const isActive = useMonitor((s) => s.isActive);
  const isPaused = useMonitor((s) => s.isPaused);
  let main: ReactNode;
  if (isActive) {
    main = (
      <>
        <button
          type="button"
          className="main-button main-button--pause"
          onClick={isPaused ? controller.resume : controller.pause}
        >
          {isPaused ? t("app.resume") : t("app.pause")}
        </button>
        <button type="button" className="main-button main-button--stop" onClick={controller.stop}>
          {t("app.stop")}
        </button>
      </>
    );
  } else {
    main = (
      <button
        type="button"
        className="main-button main-button--start"
        onClick={warmup ? controller.start : controller.openWarmup}
      >
        {t("app.start")}
      </button>
    );
  }
  return (
    <div className="main-view__controls">
      {main}
      <button
        type="button"
        className="main-button main-button--mini"
        onClick={controller.switchMiniMode}
      >
        {t("app.miniMode")}
      </button>
    </div>
  );
});

function WarmUp({ controller }: { controller: RootController }) {
  const { t } = useTranslation();
  return (
    <section className="main-view__warmup" data-testid="warmup">
      <h2 className="main-view__warmup-title">{t("app.warmupTitle")}</h2>
      <p className="main-view__warmup-text">{t("app.warmupText")}</p>
      <BreathingExercise cycles={3} onComplete={controller.start} onSkip={controller.start} />
    </section>
  );
}

export interface MainViewProps {
  controller: RootController;
  /** The root's rotation, for the recommendation card. */
  rotation: SponsorRotation;
  /** The version of an available update (or null), and the banner's "×". */
  update?: readonly [string | null, () => void];
}

/**
 * The failed start's message. It stands below the footer, which in a window of the default size
 * lies below the fold: it is scrolled into view, or Start would seem to do nothing.
 */
function StartError({ text }: { text: string }) {
  const ref = useRef<HTMLParagraphElement>(null);
  useLayoutEffect(() => {
    ref.current?.scrollIntoView?.({ block: "nearest" });
  }, [text]);
  return (
    <p ref={ref} className="main-view__error" role="alert">
      {text}
    </p>
  );
}

export function MainView({ controller, rotation, update }: MainViewProps) {
  const { t } = useTranslation();
  const flags: RootViewState = useStore(controller.view);
  const isActive = useMonitor((s) => s.isActive);
  const selectedMic = useMonitor((s) => s.selectedMic);
  const idle = !isActive && !flags.warmup;

  return (
    <AlertColumn>
      {/* An overlay, so its place in the column does not show. It comes first because on its
          first showing it stores the session, which the history below then lists. */}
      {flags.summary && !isActive && <SessionSummary onClose={controller.closeSummary} />}
      {update?.[0] && <UpdateBanner version={update[0]} onDismiss={update[1]} />}
      <header className="main-view__header">
        <h1 className="main-view__title">{t("app.title")}</h1>
        <SessionTimer />
      </header>
      <MicNotice />
      <div className="main-view__row">
        <LevelGauge />
        <StatsStrip />
      </div>
      <BarMeter />
      <LevelTrace />
      <ThresholdSlider />
      {!isActive && <MicSelector selectedId={selectedMic} onChoose={controller.chooseMicrophone} />}
      <CooldownBreathing />
      <LiveVocalRest />
      {idle && <HistoryPanel />}
      {idle && <RootSponsor rotation={rotation} />}
      {flags.warmup && !isActive && <WarmUp controller={controller} />}
      <Controls controller={controller} warmup={flags.warmup} />
      <footer className="main-view__footer">
        <p className="main-view__shortcuts">{t("app.shortcuts")}</p>
        <nav className="main-view__links">
          <ExportButton />
          <button type="button" className="main-view__link" onClick={controller.openSettings}>
            {t("settings.link")}
          </button>
          <button type="button" className="main-view__link" onClick={controller.openPrivacy}>
            {t("privacy.link")}
          </button>
        </nav>
      </footer>
      {flags.startError !== null && <StartError text={flags.startError} />}
      {flags.privacy && <PrivacyPanel onClose={controller.closePrivacy} />}
      {flags.settings && <SettingsPanel onClose={controller.closeSettings} />}
    </AlertColumn>
  );
}
