// The 270° arc gauge. Layers that depend only on the threshold are memoised components, so a
// new level re-renders just the level arc (when its display value moves) and the readout.

import { memo, useMemo, type CSSProperties } from "react";
import { useTranslation } from "react-i18next";
import { displayLevel } from "../engine/loudness";
import { useMonitor } from "./useMonitor";
import type { Zone } from "../engine/types";
import { buildZoneTable } from "../engine/zones";
import { formatStreak } from "./format";
import {
  ARC_GRADIENT_VECTOR,
  ARC_LENGTH,
  FULL_ARC_PATH,
  GAUGE_CENTER,
  GAUGE_SIZE,
  GAUGE_STROKE,
  gaugeFigures,
  glowLayers,
  levelDashOffset,
  type GaugeFigures,
  type GlowLayer,
} from "./meterGeometry";
import { useEased } from "./easing";
import { useGaugeMotion, type GaugeMotion } from "./motion";
import { useSvgId } from "./svgId";
import "./LevelGauge.css";

export interface LevelGaugeProps {
  /** Plain level 0..100. */
  level: number;
  /** Limit 0..100 on the plain scale. */
  threshold: number;
  /** The store's current zone row. */
  zone: Zone;
}

const LIMIT_STROKE = { stroke: "var(--zone-too-loud)" };

const ZoneTrack = memo(function ZoneTrack({ figures }: { figures: GaugeFigures }) {
  return (
    <g data-layer="track">
      {figures.bands.map((band) => (
        <path
          key={band.startAngle}
          d={band.path}
          fill="none"
          stroke={band.color}
          strokeWidth={GAUGE_STROKE}
          strokeOpacity={0.12}
          strokeLinecap={band.roundCap ? "round" : "butt"}
        />
      ))}
    </g>
  );
});

const ArcGradient = memo(function ArcGradient({
  id,
  figures,
}: {
  id: string;
  figures: GaugeFigures;
}) {
  return (
    <linearGradient id={id} gradientUnits="userSpaceOnUse" {...ARC_GRADIENT_VECTOR}>
      {figures.stops.map((stop, i) => (
        <stop key={i} offset={`${stop.offset}%`} stopColor={stop.color} />
      ))}
    </linearGradient>
  );
});

/** Stacked faint strokes under the level arc, in place of blurring it on every redraw. */
const Glow = memo(function Glow({
  layers,
  paint,
  style,
}: {
  layers: readonly GlowLayer[];
  paint: string;
  style: CSSProperties;
}) {
  return (
    <g data-layer="glow" fill="none" stroke={paint} strokeLinecap="round">
      {layers.map((layer) => (
        <path
          key={layer.width}
          d={FULL_ARC_PATH}
          pathLength={ARC_LENGTH}
          strokeWidth={layer.width}
          strokeOpacity={layer.opacity}
          strokeDasharray={ARC_LENGTH}
          style={style}
        />
      ))}
    </g>
  );
});

/** The arc's motion: 80 ms, easing out, shown by the redraws. */
const ARC_EASE_MS = 80;

const LevelArc = memo(function LevelArc({ d, gradientId }: { d: number; gradientId: string }) {
  const offset = useEased(levelDashOffset(d), ARC_EASE_MS);
  const style = useMemo(() => ({ strokeDashoffset: offset }), [offset]);
  if (d <= 0) return null;
  const paint = `url(#${gradientId})`;
  return (
    <>
      <Glow layers={glowLayers(d)} paint={paint} style={style} />
      <path
        data-layer="level"
        className="level-gauge__arc"
        d={FULL_ARC_PATH}
        pathLength={ARC_LENGTH}
        fill="none"
        stroke={paint}
        strokeWidth={GAUGE_STROKE}
        strokeLinecap="round"
        strokeDasharray={ARC_LENGTH}
        style={style}
      />
    </>
  );
});

const ZoneTicks = memo(function ZoneTicks({ figures }: { figures: GaugeFigures }) {
  return (
    <g data-layer="ticks" stroke="#ffffff" strokeWidth={1} strokeOpacity={0.2}>
      {figures.ticks.map((t, i) => (
        <line key={i} x1={t.x1} y1={t.y1} x2={t.x2} y2={t.y2} />
      ))}
    </g>
  );
});

const LimitMarker = memo(function LimitMarker({ figures }: { figures: GaugeFigures }) {
  const { t } = useTranslation();
  const { limitLine: l, limitLabel } = figures;
  return (
    <g data-layer="limit">
      <line
        x1={l.x1}
        y1={l.y1}
        x2={l.x2}
        y2={l.y2}
        style={LIMIT_STROKE}
        strokeWidth={2.5}
        strokeLinecap="round"
        strokeOpacity={0.9}
      />
      <text
        className="level-gauge__limit"
        x={limitLabel.x}
        y={limitLabel.y}
        textAnchor="middle"
        dominantBaseline="central"
      >
        {t("wave.limit")}
      </text>
    </g>
  );
});

const LevelNumber = memo(function LevelNumber({ level, color }: { level: number; color: string }) {
  return (
    <text
      className="level-gauge__number"
      data-testid="live-level"
      x={GAUGE_CENTER}
      y={100}
      textAnchor="middle"
      fill={color}
    >
      {Math.round(level)}
    </text>
  );
});

/** Looked up only when the zone changes, not with every level. */
const ZoneName = memo(function ZoneName({ zone }: { zone: Zone }) {
  const { t } = useTranslation();
  return (
    <text
      className="level-gauge__zone"
      data-testid="live-zone"
      x={GAUGE_CENTER}
      y={120}
      textAnchor="middle"
      fill={zone.color}
    >
      {t(`zones.${zone.name}`)}
    </text>
  );
});

/** Subscribes on its own, so the seconds tick does not redraw the rest of the gauge. */
const Streak = memo(function Streak() {
  const isActive = useMonitor((s) => s.isActive);
  const streakSeconds = useMonitor((s) => s.streakSeconds);
  if (!isActive || streakSeconds <= 0) return null;
  return (
    <text className="level-gauge__streak" x={GAUGE_CENTER} y={138} textAnchor="middle">
      {formatStreak(streakSeconds)}
    </text>
  );
});

export const LevelGauge = memo(function LevelGauge({ level, threshold, zone }: LevelGaugeProps) {
  const isActive = useMonitor((s) => s.isActive);
  const gradientId = useSvgId("arcGradient");
  const figures = useMemo(() => gaugeFigures(buildZoneTable(threshold), threshold), [threshold]);
  const d = displayLevel(level);
  const motion: GaugeMotion | null =
    zone.name === "TOO_LOUD" ? "shake" : zone.name === "GOOD" && isActive ? "pulse" : null;
  const transform = useGaugeMotion(motion);
  const style = useMemo(() => (transform ? { transform } : undefined), [transform]);
  return (
    <div
      className={motion ? `level-gauge level-gauge--${motion}` : "level-gauge"}
      data-zone={zone.name}
      style={style}
    >
      <svg
        className="level-gauge__svg"
        width={GAUGE_SIZE}
        height={GAUGE_SIZE}
        viewBox={`0 0 ${GAUGE_SIZE} ${GAUGE_SIZE}`}
      >
        <defs>
          <ArcGradient id={gradientId} figures={figures} />
        </defs>
        <ZoneTrack figures={figures} />
        <LevelArc d={d} gradientId={gradientId} />
        <ZoneTicks figures={figures} />
        <LimitMarker figures={figures} />
        <LevelNumber level={level} color={zone.color} />
        <ZoneName zone={zone} />
        <Streak />
      </svg>
    </div>
  );
});
