// Four figures of the running session beside the gauge. Each cell subscribes to its own
// fields, so the per-frame peak update does not redraw the clock cells.

import { memo } from "react";
import { useTranslation } from "react-i18next";
import { useMonitor } from "./useMonitor";
import { formatMinSec } from "../sessions/durationText";
import "./StatsStrip.css";

type Tone = "primary" | "too-loud" | "good" | "muted";

const Cell = memo(function Cell({
  value,
  label,
  tone,
}: {
  value: string;
  label: string;
  tone: Tone;
}) {
  return (
    <div className="stats-strip__cell">
      <span className={`stats-strip__value stats-strip__value--${tone}`}>{value}</span>
      <span className="stats-strip__label">{label}</span>
    </div>
  );
});

function SessionCell() {
  const { t } = useTranslation();
  const seconds = useMonitor((s) => s.sessionSeconds);
  return <Cell value={formatMinSec(seconds)} label={t("stats.session")} tone="primary" />;
}

function PeakCell() {
  const { t } = useTranslation();
  const peak = useMonitor((s) => s.peakLevel);
  return <Cell value={String(Math.round(peak))} label={t("stats.peak")} tone="primary" />;
}

function TooLoudCell() {
  const { t } = useTranslation();
  const count = useMonitor((s) => s.tooLoudCount);
  return <Cell value={String(count)} label={t("stats.tooLoud")} tone="too-loud" />;
}

/** The running streak while it is the best one, else the best streak, dimmed. */
function StreakCell() {
  const { t } = useTranslation();
  const streak = useMonitor((s) => s.streakSeconds);
  const best = useMonitor((s) => s.bestStreak);
  const isBest = streak > 0 && streak >= best;
  return isBest ? (
    <Cell value={formatMinSec(streak)} label={t("stats.streak")} tone="good" />
  ) : (
    <Cell value={formatMinSec(Math.max(streak, best))} label={t("stats.bestStreak")} tone="muted" />
  );
}

export const StatsStrip = memo(function StatsStrip() {
  return (
    <div className="stats-strip">
      <SessionCell />
      <PeakCell />
      <TooLoudCell />
      <StreakCell />
    </div>
  );
});
