// The card that opens when monitoring stops: score, differences to the last session, zone
// breakdown, advice, the limit with its challenge, a recommendation and the copied results.

import { useEffect, useRef, useState, type ChangeEvent } from "react";
import { useTranslation } from "react-i18next";
import { invokeHost } from "../bridge/invokeHost";
import { writeClipboard } from "../bridge/clipboard";
import { roundHalfUp } from "../engine/loudness";
import { monitorStore } from "../engine/monitorStore";
import { settingsRecord } from "../host/settings";
import { getCurrentZoneTable } from "../engine/zones";
import { RichText } from "../i18n/RichText";
import { formatMinSec } from "../sessions/durationText";
import type { SessionRecord } from "../sessions/history";
import {
  TARGET_PERCENT,
  deltaColor,
  deltaText,
  goodPercent,
  resultsText,
  scoreColor,
  scoreLabel,
  sessionScore,
  sessionTip,
  suggestGoal,
  zoneShare,
} from "../sessions/score";
import { summaryHistory } from "../sessions/summaryRecord";
import { Overlay } from "./Overlay";
import { SponsorCard, useSponsorRotation } from "./SponsorCard";
import { announce } from "./announcer";
import { useMonitor } from "./useMonitor";
import "./SessionSummary.css";

export const SUMMARY_SAVE_DELAY_MS = 500;
export const COPIED_MS = 2000;
const TOO_LOUD_SPONSOR_SHARE = 20;

function Delta({ d, unit = "" }: { d: number; unit?: string }) {
  return (
    <span className="summary__delta" style={{ color: deltaColor(d) }}>
      {deltaText(d)}
      {unit}
    </span>
  );
}

export interface SessionSummaryProps {
  onClose(): void;
}

export function SessionSummary({ onClose }: SessionSummaryProps) {
  const { t } = useTranslation();
  // The counters do not move while stopped; the limit is the only field this card changes.
  const [s] = useState(() => monitorStore.getState());
  const [history] = useState<SessionRecord[]>(() => summaryHistory(s, new Date()));
  const threshold = useMonitor((st) => st.threshold);
  const [slider, setSlider] = useState(threshold);
  const [copied, setCopied] = useState(false);
  const saveTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const rotation = useSponsorRotation();
  useEffect(() => () => clearTimeout(copiedTimer.current), []);

  const seconds = s.sessionSeconds;
  const score = sessionScore(s.zoneTime, seconds);
  const color = scoreColor(score);
  const good = goodPercent(s.zoneTime, seconds);
  const tip = sessionTip(s.zoneTime, seconds, s.tooLoudCount, s.bestStreak);
  const goal = suggestGoal(history, threshold);
  // Said once as the card opens: the focus lands on a button, which would not say the score.
  const spokenScore = t("a11y.summaryScore", { score, label: t(scoreLabel(score)) });
  useEffect(() => announce(spokenScore), []);
  const prev = history.length >= 2 ? history[history.length - 2]! : null;
  const sponsor = rotation.getContextual(
    zoneShare(s.zoneTime, seconds, "TOO_LOUD") > TOO_LOUD_SPONSOR_SHARE ? "TOO_LOUD" : "GOOD",
  );

  const onSlide = (e: ChangeEvent<HTMLInputElement>) => {
    const v = Number(e.currentTarget.value);
    if (!Number.isFinite(v)) return;
    setSlider(v);
    monitorStore.getState().setThreshold(v);
    clearTimeout(saveTimer.current);
    // Not cancelled on close: the change is the user's and must reach the settings file.
    saveTimer.current = setTimeout(() => {
      // The slider's value, even where an accepted challenge has moved the limit since.
      const config = { ...settingsRecord(), threshold: v };
      invokeHost("save_config", { config }).catch(() => {});
    }, SUMMARY_SAVE_DELAY_MS);
  };

  const accept = () => {
    if (goal === null) return;
    monitorStore.getState().setThreshold(goal);
    setSlider(goal);
  };

  const copy = () => {
    const text = resultsText({
      score,
      label: t(scoreLabel(score)),
      sessionSeconds: seconds,
      bestStreak: s.bestStreak,
      goodPercent: good,
      tooLoudCount: s.tooLoudCount,
      threshold: monitorStore.getState().threshold,
    });
    writeClipboard(text).then(
      () => {
        setCopied(true);
        clearTimeout(copiedTimer.current);
        copiedTimer.current = setTimeout(() => setCopied(false), COPIED_MS);
      },
      () => {},
    );
  };

  return (
    <Overlay
      layer="summary"
      data-testid="session-summary"
      cardClassName="summary"
      label={t("summary.title")}
    >
      <h2 className="summary__title">{t("summary.title")}</h2>
      <div className="summary__score-block">
        <div className="summary__score" style={{ color }} data-testid="summary-score">
          {score}
        </div>
        <div className="summary__band" style={{ color }}>
          {t(scoreLabel(score))}
        </div>
        {prev && (
          <div className="summary__vs" style={{ color: deltaColor(score - prev.score) }}>
            {deltaText(score - prev.score)} {t("summary.vsLast")}
          </div>
        )}
      </div>
      <div className="summary__figures">
        <div className="summary__figure">
          <span className="summary__value">{formatMinSec(seconds)}</span>
          <span className="summary__label">{t("stats.duration")}</span>
          {prev && <Delta d={seconds - prev.durationSeconds} unit="s" />}
        </div>
        <div className="summary__figure">
          <span className="summary__value">{roundHalfUp(s.peakLevel)}</span>
          <span className="summary__label">{t("stats.peak")}</span>
        </div>
        <div className="summary__figure">
          <span className="summary__value">{s.tooLoudCount}</span>
          <span className="summary__label">{t("stats.tooLoud")}</span>
        </div>
        <div className="summary__figure">
          <span className="summary__value">{formatMinSec(s.bestStreak)}</span>
          <span className="summary__label">{t("stats.bestStreak")}</span>
          {prev && <Delta d={s.bestStreak - prev.bestStreak} unit="s" />}
        </div>
      </div>
      <div className="summary__zones">
        {getCurrentZoneTable().map((z) => {
          const pct = seconds > 0 ? roundHalfUp(zoneShare(s.zoneTime, seconds, z.name)) : 0;
          return (
            <div className="summary__zone" key={z.name}>
              <span className="summary__zone-name" style={{ color: z.color }}>
                {t(`zones.${z.name}`)}
              </span>
              <span className="summary__zone-bar">
                <span
                  className="summary__zone-fill"
                  style={{ width: `${pct}%`, background: z.color }}
                />
              </span>
              <span className="summary__zone-pct">{pct}%</span>
            </div>
          );
        })}
      </div>
      {tip && <p className="summary__tip">{t(tip)}</p>}
      <p className="summary__target">
        <RichText
          i18nKey={good >= TARGET_PERCENT ? "summary.targetHit" : "summary.targetMiss"}
          values={{ percent: good }}
        />
      </p>
      <label className="summary__slider">
        <span className="summary__slider-label">
          {t("summary.adjustThreshold", { value: slider })}
        </span>
        <input type="range" min={30} max={100} step={1} value={slider} onChange={onSlide} />
      </label>
      {goal !== null && (
        <div className="summary__challenge">
          <p>
            <RichText i18nKey="summary.goalText" values={{ threshold: goal }} />
          </p>
          <button type="button" className="summary__accept" onClick={accept}>
            {t("summary.acceptChallenge")}
          </button>
        </div>
      )}
      <SponsorCard sponsor={sponsor} variant="inline" />
      <div className="summary__buttons">
        <button
          type="button"
          className="btn-primary"
          onClick={() => {
            monitorStore.getState().resetSession();
            onClose();
          }}
        >
          {t("summary.newSession")}
        </button>
        <button type="button" className="btn-secondary summary__done" onClick={onClose}>
          {t("summary.done")}
        </button>
        <button type="button" className="btn-secondary summary__copy" onClick={copy}>
          {copied ? t("summary.copied") : t("summary.copyResults")}
        </button>
      </div>
    </Overlay>
  );
}
