// A page that mounts the live views on their own, driven by setting the store directly, for
// screenshots and for the per-frame benchmark. ?mode=screens shows every view in a column of
// the main window's width; ?mode=bench only the three meters; ?mode=mini the mini bar in its
// window's width; ?mode=crash the crash screen; ?mode=baseline none at all.

import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { flushSync } from "react-dom";
import "../i18n";
import "../theme/theme.css";
import { monitorStore } from "../engine/monitorStore";
import type { MonitorState } from "../engine/types";
import { BarMeter } from "../views/BarMeter";
import { BreathingExercise } from "../views/BreathingExercise";
import { CrashGuard } from "../views/CrashGuard";
import { LevelGauge } from "../views/LevelGauge";
import { LevelTrace } from "../views/LevelTrace";
import { MiniBar } from "../views/MiniBar";
import { StatsStrip } from "../views/StatsStrip";
import { ThresholdSlider } from "../views/ThresholdSlider";
import { VocalRestBanner } from "../views/VocalRestBanner";

const noop = () => {};

function Failing(): never {
  throw new Error("A view failed while drawing.");
}

const params = new URLSearchParams(location.search);
const mode = params.get("mode") ?? "screens";
/** Bench a single meter: gauge, bars or trace. */
const only = params.get("only");
const show = (name: string) => only === null || only === name;

function Meters() {
  return (
    <>
      <div id="main-row" style={{ display: "flex", gap: 16, justifyContent: "center" }}>
        {show("gauge") && <LevelGauge />}
        {mode === "screens" && <StatsStrip />}
      </div>
      <div id="bar-meter">{show("bars") && <BarMeter />}</div>
      <div id="trace">{show("trace") && <LevelTrace />}</div>
    </>
  );
}

function Screens() {
  return (
    <div
      id="column"
      style={{ display: "flex", flexDirection: "column", gap: 12, padding: "12px 16px" }}
    >
      <Meters />
      <div id="slider">
        <ThresholdSlider />
      </div>
      <div id="breathing">
        <BreathingExercise cycles={3} onSkip={() => {}} />
      </div>
      <div id="vocal-rest">
        <VocalRestBanner onDismiss={() => {}} />
      </div>
    </div>
  );
}

/** A voice-like level sequence: syllables rising and falling over a slow swell, no randomness. */
function voiceLevel(n: number): number {
  const syllable = Math.abs(Math.sin(n / 5));
  const phrase = 0.5 + 0.5 * Math.sin(n / 90);
  const pause = Math.sin(n / 37) > 0.8 ? 0 : 1;
  return Math.round(pause * (15 + 70 * syllable * phrase));
}

interface BenchResult {
  frames: number;
  meanMs: number;
  medianMs: number;
  p95Ms: number;
  maxMs: number;
}

function runBench(seconds: number): Promise<BenchResult> {
  const total = Math.round(seconds * 60);
  const times: number[] = [];
  let n = 0;
  return new Promise((resolve) => {
    const frame = () => {
      const t0 = performance.now();
      // One level per display frame; flushSync renders and commits before returning, so the
      // time covers the store update and every view's redraw.
      flushSync(() => monitorStore.getState().setLevel(voiceLevel(n)));
      times.push(performance.now() - t0);
      if (++n < total) {
        requestAnimationFrame(frame);
        return;
      }
      const sorted = [...times].sort((a, b) => a - b);
      resolve({
        frames: total,
        meanMs: times.reduce((a, b) => a + b, 0) / total,
        medianMs: sorted[Math.floor(total / 2)]!,
        p95Ms: sorted[Math.floor(total * 0.95)]!,
        maxMs: sorted[total - 1]!,
      });
    };
    requestAnimationFrame(frame);
  });
}

declare global {
  interface Window {
    __views: {
      /** Threshold through the store action (zone table included), then the other fields. */
      set(fields: Partial<MonitorState>): void;
      /** Feeds levels through setLevel, as the audio loop does. */
      feed(levels: number[]): void;
      voice(count: number): number[];
      runBench(seconds: number): Promise<BenchResult>;
    };
  }
}

window.__views = {
  set(fields) {
    const { threshold, ...rest } = fields;
    flushSync(() => {
      if (threshold !== undefined) monitorStore.getState().setThreshold(threshold);
      monitorStore.setState(rest);
    });
  },
  feed(levels) {
    for (const l of levels) flushSync(() => monitorStore.getState().setLevel(l));
  },
  voice: (count) => Array.from({ length: count }, (_, i) => voiceLevel(i)),
  runBench,
};

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    {mode === "screens" ? (
      <Screens />
    ) : mode === "bench" ? (
      <div style={{ width: 388, display: "flex", flexDirection: "column", gap: 12 }}>
        <Meters />
      </div>
    ) : mode === "crash" ? (
      <CrashGuard>
        <Failing />
      </CrashGuard>
    ) : mode === "mini" ? (
      <div style={{ width: 280 }}>
        <MiniBar onStart={noop} onStop={noop} onPause={noop} onResume={noop} />
      </div>
    ) : null}
  </StrictMode>,
);
