// The page until the main window is in place: the live level, its zone, and the controls.

import { useState } from "react";
import { useTranslation } from "react-i18next";
import { audioMonitor } from "../engine/audioMonitor";
import { switchMiniMode } from "../engine/miniMode";
import { monitorStore } from "../engine/monitorStore";
import { chooseMicrophone } from "../engine/settings";
import { useMonitor } from "./useMonitor";
import { CalibrationWizard } from "./CalibrationWizard";
import { MicSelector } from "./MicSelector";
import { PanelLinks } from "./PanelLinks";
import {
  CooldownBreathing,
  LiveBarMeter,
  LiveLevelGauge,
  LiveLevelTrace,
  LiveVocalRest,
} from "./LiveMeters";
import { StatsStrip } from "./StatsStrip";
import { ThresholdSlider } from "./ThresholdSlider";
import { sessionStopped } from "../sessions/summaryRecord";
import { ExportButton } from "./ExportButton";
import { HistoryPanel } from "./HistoryPanel";
import { SessionSummary } from "./SessionSummary";
import { SponsorCard, useSponsorRotation } from "./SponsorCard";
import { MiniBar } from "./MiniBar";
import { UpdateBanner } from "./UpdateBanner";
import { useGlobalShortcuts, useUpdateVersion } from "./startupServices";

// The idle card shows the feed's first sponsor and never moves on.
function IdleSponsor() {
  const rotation = useSponsorRotation();
  return <SponsorCard sponsor={rotation.current} settled={rotation.settled} />;
}

// The only part redrawn every frame: subscribing here keeps the rest of the view, whose
// children would otherwise be re-rendered along, still while the level moves.
function LiveReadout() {
  const { t } = useTranslation();
  const level = useMonitor((s) => s.level);
  const zone = useMonitor((s) => s.zone);
  return (
    <div
      className="bootstrap-readout"
      style={{ display: "flex", gap: 8, alignItems: "baseline", fontFamily: "var(--font-mono)" }}
    >
      <span data-testid="live-level" style={{ fontSize: 16, fontWeight: 700, color: zone.color }}>
        {level}
      </span>
      <span data-testid="live-zone" style={{ fontSize: 12, fontWeight: 600, color: zone.color }}>
        {t(`zones.${zone.name}`)}
      </span>
    </div>
  );
}

export function BootstrapView() {
  const { t } = useTranslation();
  const isActive = useMonitor((s) => s.isActive);
  const isPaused = useMonitor((s) => s.isPaused);
  const isMiniMode = useMonitor((s) => s.isMiniMode);
  const selectedMic = useMonitor((s) => s.selectedMic);
  const isCalibrated = useMonitor((s) => s.isCalibrated);
  const [error, setError] = useState<string | null>(null);
  const [summaryOpen, setSummaryOpen] = useState(false);

  const [updateVersion, dismissUpdate] = useUpdateVersion();

  const start = () => {
    setError(null);
    setSummaryOpen(false);
    audioMonitor
      .start(monitorStore.getState().selectedMic)
      .catch(() => setError(t("app.micError")));
  };
  const stop = () => {
    const counted = monitorStore.getState().sessionSeconds > 0;
    audioMonitor.stop();
    if (counted) {
      sessionStopped();
      setSummaryOpen(true);
    }
  };

  // There is no warm-up step here yet: the toggle shortcut, when idle, only closes the summary.
  useGlobalShortcuts({
    toggle: () => (monitorStore.getState().isActive ? stop() : setSummaryOpen(false)),
    mini: switchMiniMode,
  });

  // Every launch begins with calibration; the flag is never stored.
  if (!isCalibrated) return <CalibrationWizard />;
  if (isMiniMode) {
    return (
      <MiniBar
        onStart={start}
        onStop={stop}
        onPause={() => audioMonitor.pause()}
        onResume={() => audioMonitor.resume()}
      />
    );
  }

  return (
    <main
      className="bootstrap"
      style={{
        padding: "12px 16px",
        height: "100%",
        overflowY: "auto",
        display: "flex",
        flexDirection: "column",
        gap: 12,
      }}
    >
      {updateVersion && <UpdateBanner version={updateVersion} onDismiss={dismissUpdate} />}
      <header
        style={{
          display: "flex",
          justifyContent: "space-between",
          alignItems: "baseline",
          padding: "0 4px",
        }}
      >
        <h1
          style={{
            margin: 0,
            fontFamily: "var(--font-mono)",
            fontSize: 16,
            letterSpacing: 1.5,
          }}
        >
          {t("app.title")}
        </h1>
        <LiveReadout />
      </header>
      {/* In mini mode the bar above takes the window's place. */}
      {!isMiniMode && (
        <>
          {/* The live views subscribe to the store themselves. */}
          <div style={{ display: "flex", flexDirection: "column", gap: 12, textAlign: "left" }}>
            <div
              style={{ display: "flex", gap: 16, justifyContent: "center", alignItems: "center" }}
            >
              <LiveLevelGauge />
              <StatsStrip />
            </div>
            <LiveBarMeter />
            <LiveLevelTrace />
            <ThresholdSlider />
            <CooldownBreathing />
            <LiveVocalRest />
            {!isActive && <MicSelector selectedId={selectedMic} onChoose={chooseMicrophone} />}
          </div>
          <div
            className="bootstrap-controls"
            style={{ display: "flex", gap: 8, justifyContent: "center", padding: "4px 0" }}
          >
            {isActive ? (
              <>
                <button
                  type="button"
                  className="btn-primary"
                  style={{ background: "var(--zone-loud)" }}
                  onClick={() => (isPaused ? audioMonitor.resume() : audioMonitor.pause())}
                >
                  {isPaused ? t("app.resume") : t("app.pause")}
                </button>
                <button
                  type="button"
                  className="btn-primary"
                  style={{ background: "var(--zone-too-loud)", color: "#ffffff" }}
                  onClick={stop}
                >
                  {t("app.stop")}
                </button>
              </>
            ) : (
              <button type="button" className="btn-primary" onClick={start}>
                {t("app.start")}
              </button>
            )}
            <button type="button" className="btn-secondary" onClick={switchMiniMode}>
              {t("app.miniMode")}
            </button>
          </div>
          <PanelLinks />
          {/* Below the controls, so Start stays in sight without scrolling. */}
          {/* The summary stores the session before the history panel reads the list. */}
          {!isActive && summaryOpen && <SessionSummary onClose={() => setSummaryOpen(false)} />}
          {!isActive && <HistoryPanel />}
          {!isActive && <IdleSponsor />}
        </>
      )}
      {!isMiniMode && (
        <footer style={{ display: "flex", justifyContent: "center" }}>
          <ExportButton />
        </footer>
      )}
      {error && (
        <p
          role="alert"
          style={{ color: "var(--zone-too-loud)", fontSize: 12, textAlign: "center" }}
        >
          {error}
        </p>
      )}
    </main>
  );
}
