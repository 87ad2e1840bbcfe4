// A row of 30 bars of rising height. Colours and styles follow the threshold and are built once
// per threshold; a new level only re-renders the bars whose lit state flips.

import { memo, useMemo, type CSSProperties } from "react";
import { displayLevel } from "../engine/loudness";
import { useMonitor } from "./useMonitor";
import { buildZoneTable } from "../engine/zones";
import { BAR_COUNT, barColors, barHeight, litBarCount } from "./meterGeometry";
import "./BarMeter.css";

export interface BarMeterProps {
  /** Plain level 0..100. */
  level: number;
}

interface BarStyles {
  lit: CSSProperties;
  unlit: CSSProperties;
}

const UNLIT_COLOR = "#1a1f2e";

// The glow of a lit bar: a 6 px blur of the bar in its colour at half strength, drawn as three
// sharp rings of falling strength that follow the blur's fade (widths in px, alpha in hex).
// Blurred shadows were recomputed for every bar near a change on every redraw; rings are plain
// fills.
const GLOW_RINGS: readonly [number, string][] = [
  [1.2, "1a"],
  [3, "14"],
  [5.1, "0c"],
];

function glowShadow(color: string): string {
  return GLOW_RINGS.map(([spread, alpha]) => `0 0 0 ${spread}px ${color}${alpha}`).join(", ");
}

function buildStyles(colors: readonly string[]): BarStyles[] {
  return colors.map((color, i) => {
    const height = `${barHeight(i)}px`;
    return {
      lit: { height, backgroundColor: color, boxShadow: glowShadow(color), opacity: 1 },
      unlit: { height, backgroundColor: UNLIT_COLOR, boxShadow: "none", opacity: 0.3 },
    };
  });
}

const Bar = memo(function Bar({ style, lit }: { style: BarStyles; lit: boolean }) {
  return (
    <div
      className="bar-meter__bar"
      data-lit={lit ? "" : undefined}
      style={lit ? style.lit : style.unlit}
    />
  );
});

const Bars = memo(function Bars({ styles, lit }: { styles: BarStyles[]; lit: number }) {
  const bars = [];
  for (let i = 0; i < BAR_COUNT; i++) bars.push(<Bar key={i} style={styles[i]!} lit={i < lit} />);
  return <>{bars}</>;
});

export const BarMeter = memo(function BarMeter({ level }: BarMeterProps) {
  const threshold = useMonitor((s) => s.threshold);
  const styles = useMemo(() => buildStyles(barColors(buildZoneTable(threshold))), [threshold]);
  return (
    <div className="bar-meter">
      <Bars styles={styles} lit={litBarCount(displayLevel(level))} />
    </div>
  );
});
