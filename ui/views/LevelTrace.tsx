// Line chart of the recent levels on the plain scale, with the limit line. The grid and the
// limit follow the threshold and are memoised; a new history redraws the area, the coloured
// segments (one path per zone colour), the sheen and the end dot.

import { memo, useMemo } from "react";
import { useTranslation } from "react-i18next";
import type { Zone, ZoneTable } from "../engine/types";
import { buildZoneTable, classifyZone } from "../engine/zones";
import {
  TRACE_GRID_LEVELS,
  TRACE_HEIGHT,
  TRACE_WIDTH,
  traceFigures,
  traceY,
} from "./meterGeometry";
import { useSvgId } from "./svgId";
import "./LevelTrace.css";

export interface LevelTraceProps {
  /** Recent levels, oldest first. */
  history: readonly number[];
  threshold: number;
}

const LIMIT_STROKE = { stroke: "var(--zone-too-loud)" };
const SHEEN_STOP = { stopColor: "var(--text-primary)" };

const Backdrop = memo(function Backdrop({ threshold }: { threshold: number }) {
  const { t } = useTranslation();
  const limitY = traceY(threshold);
  return (
    <>
      <g data-layer="grid" stroke="#ffffff08" strokeWidth={1}>
        {TRACE_GRID_LEVELS.map((level) => (
          <line key={level} x1={0} x2={TRACE_WIDTH} y1={traceY(level)} y2={traceY(level)} />
        ))}
      </g>
      <line
        data-layer="limit"
        x1={0}
        x2={TRACE_WIDTH}
        y1={limitY}
        y2={limitY}
        style={LIMIT_STROKE}
        strokeWidth={1}
        strokeDasharray="4 3"
        strokeOpacity={0.6}
      />
      <text className="level-trace__limit" x={TRACE_WIDTH - 4} y={limitY - 3} textAnchor="end">
        {t("wave.limit")}
      </text>
    </>
  );
});

const FillGradient = memo(function FillGradient({ id, color }: { id: string; color: string }) {
  return (
    <linearGradient id={id} x1="0" y1="0" x2="0" y2="1">
      <stop offset="0%" stopColor={color} stopOpacity={0.25} />
      <stop offset="100%" stopColor={color} stopOpacity={0.02} />
    </linearGradient>
  );
});

const SheenGradient = memo(function SheenGradient({ id }: { id: string }) {
  return (
    <linearGradient id={id} gradientUnits="userSpaceOnUse" x1={0} y1={0} x2={TRACE_WIDTH} y2={0}>
      <stop offset="0%" style={SHEEN_STOP} stopOpacity={0} />
      <stop offset="100%" style={SHEEN_STOP} stopOpacity={0.8} />
    </linearGradient>
  );
});

function currentZone(history: readonly number[], table: ZoneTable): Zone {
  // The shared classifier with the newest level: the store has just classified the same
  // value, so this agrees with it and leaves the classifier where it was.
  return history.length > 0 ? classifyZone(history[history.length - 1]!) : table[0];
}

export const LevelTrace = memo(function LevelTrace({ history, threshold }: LevelTraceProps) {
  const fillId = useSvgId("waveFillGrad");
  const sheenId = useSvgId("waveGrad");
  const table = useMemo(() => buildZoneTable(threshold), [threshold]);
  const figures = useMemo(() => traceFigures(history, table), [history, table]);
  // Asked once per new history, not on every redraw.
  const zone = useMemo(() => currentZone(history, table), [history]);
  return (
    <div className="level-trace">
      <div className="level-trace__box">
        <svg
          className="level-trace__svg"
          viewBox={`0 0 ${TRACE_WIDTH} ${TRACE_HEIGHT}`}
          preserveAspectRatio="none"
          aria-hidden="true"
        >
          <defs>
            <FillGradient id={fillId} color={zone.color} />
            <SheenGradient id={sheenId} />
          </defs>
          <Backdrop threshold={threshold} />
          {figures.area !== "" && (
            <polygon data-layer="area" points={figures.area} fill={`url(#${fillId})`} />
          )}
          <g data-layer="segments" fill="none" strokeWidth={1.5} strokeOpacity={0.85}>
            {figures.segments.map((d, r) =>
              d === "" ? null : <path key={r} d={d} stroke={table[r]!.color} />,
            )}
          </g>
          {figures.points !== "" && (
            <polyline
              data-layer="sheen"
              points={figures.points}
              fill="none"
              stroke={`url(#${sheenId})`}
              strokeWidth={0.5}
            />
          )}
          <circle
            data-layer="dot"
            cx={figures.last.x}
            cy={figures.last.y}
            r={3}
            fill={zone.color}
          />
        </svg>
      </div>
    </div>
  );
});
