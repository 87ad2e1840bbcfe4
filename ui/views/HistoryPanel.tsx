// The stored sessions while monitoring is stopped: a sparkline of the scores, the trend of the
// last three against the three before, and the full list on request.

import { useId, useState } from "react";
import { useTranslation } from "react-i18next";
import {
  SPARK_HEIGHT,
  SPARK_WIDTH,
  readSessionHistory,
  scoreTrend,
  sparkline,
} from "../sessions/history";
import { formatMinSec } from "../sessions/durationText";
import { scoreColor } from "../sessions/score";
import "./HistoryPanel.css";

const ARROWS = { improving: "↑", declining: "↓", stable: "→" } as const;

const DATE_PARTS: Intl.DateTimeFormatOptions = {
  month: "short",
  day: "numeric",
  hour: "2-digit",
  minute: "2-digit",
};

/**
 * Dates follow the user's own region (en-GB writes 14:03 where en-US writes 02:03 PM), so the
 * detected code is used whole. Only a code Intl refuses (a "C" locale reads as "c") falls back
 * to the language of the table shown, since a refused tag would throw while drawing.
 */
function historyDateFormat(language: string, tableLanguage: string | undefined) {
  try {
    return new Intl.DateTimeFormat(language, DATE_PARTS);
  } catch {
    return new Intl.DateTimeFormat(tableLanguage ?? "en", DATE_PARTS);
  }
}

export function HistoryPanel() {
  const { t, i18n } = useTranslation();
  // Read once per showing: what was stored when the panel appeared.
  const [records] = useState(readSessionHistory);
  const [open, setOpen] = useState(false);
  const gradientId = `sparkFill-${useId().replace(/:/g, "")}`;
  const scores = records.map((r) => r.score);
  const spark = sparkline(scores);
  if (!spark) return null;
  const { trend, average } = scoreTrend(scores);
  const dateFormat = historyDateFormat(i18n.language, i18n.resolvedLanguage);
  const last = spark.points[spark.points.length - 1]!;

  return (
    <section className="history" data-testid="history-panel">
      <header className="history__head">
        <span className="history__title">{t("history.title")}</span>
        <span className="history__count">{t("history.sessions", { count: records.length })}</span>
      </header>
      <svg
        className="history__spark"
        viewBox={`0 0 ${SPARK_WIDTH} ${SPARK_HEIGHT}`}
        preserveAspectRatio="none"
        aria-hidden="true"
      >
        <defs>
          <linearGradient id={gradientId} x1="0" y1="0" x2="0" y2="1">
            <stop offset="0%" stopColor={spark.color} stopOpacity={0.25} />
            <stop offset="100%" stopColor={spark.color} stopOpacity={0} />
          </linearGradient>
        </defs>
        <polygon points={spark.area} fill={`url(#${gradientId})`} />
        <polyline
          points={spark.line}
          fill="none"
          stroke={spark.color}
          strokeWidth={2}
          strokeLinejoin="round"
          strokeLinecap="round"
        />
        <circle cx={SPARK_WIDTH} cy={last.y} r={3} fill={spark.color} />
      </svg>
      <div className="history__trend">
        <span className="history__arrow" style={{ color: spark.color }}>
          {ARROWS[trend]}
        </span>
        <span className="history__word">{t(`history.${trend}`)}</span>
        <span className="history__avg">{t("history.avg", { value: average })}</span>
      </div>
      <button type="button" className="history__toggle" onClick={() => setOpen((o) => !o)}>
        {open ? t("history.hide") : t("history.showAll")}
      </button>
      {open && (
        <div className="history__details" data-testid="history-details">
          <div className="history__row history__row--head">
            <span />
            <span>{t("history.score")}</span>
            <span>{t("history.duration")}</span>
            <span>{t("history.bestStreak")}</span>
            <span>{t("history.threshold")}</span>
          </div>
          {[...records].reverse().map((r, i) => (
            <div className="history__row" key={`${r.date}-${i}`}>
              <span>{dateFormat.format(new Date(r.date))}</span>
              <span style={{ color: scoreColor(r.score), fontWeight: 700 }}>{r.score}</span>
              <span>{formatMinSec(r.durationSeconds)}</span>
              <span>{formatMinSec(r.bestStreak)}</span>
              <span>{r.threshold}</span>
            </div>
          ))}
        </div>
      )}
    </section>
  );
}
