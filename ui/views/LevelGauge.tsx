// The 270° arc gauge. The arc and its marks are drawn on a canvas, the texts lie over it as SVG
// text in the theme's fonts. A new level redraws the canvas and the number only; fed from the
// store, it does so without a React render.

import { memo, useLayoutEffect, useMemo, useRef } from "react";
import { useTranslation } from "react-i18next";
import { displayLevel } from "../engine/loudness";
import { subscribeViews, useMonitor, viewState } from "./useMonitor";
import type { Zone } from "../engine/types";
import { buildZoneTable } from "../engine/zones";
import { formatStreak } from "./format";
import { GAUGE_CENTER, GAUGE_SIZE, gaugeFigures, type GaugeFigures } from "./drawing/meterGeometry";
import { GaugeDrawList, Painter, type SpriteRoom } from "./drawing/meterDrawing";
import { EasedValue, OWN_REDRAW_MS } from "./drawing/easing";
import { MeterValue } from "./meterValue";
import {
  motionCss,
  prefersReducedMotion,
  shownMotionValue,
  type GaugeMotion,
} from "./drawing/motion";
import { FollowUp, offscreenCanvas, themeColor } from "./drawing/canvasSurface";
import { MeterCanvas, useMeterCanvas } from "./meterCanvas";
import "./LevelGauge.css";

/** Without a level, a limit and a zone, the gauge shows the store's. */
export type LevelGaugeProps =
  | {
      /** Plain level 0..100. */
      level: number;
      /** Limit 0..100 on the plain scale. */
      threshold: number;
      /** The store's current zone row. */
      zone: Zone;
    }
  | { level?: undefined; threshold?: undefined; zone?: undefined };

/** The arc's motion: 80 ms, easing out, shown by the redraws. */
const ARC_EASE_MS = 80;

/** Drawing units around the 220-unit square that the glow and the round caps reach into. */
const GAUGE_CANVAS_MARGIN = 4;
const CANVAS_UNITS = GAUGE_SIZE + 2 * GAUGE_CANVAS_MARGIN;

/**
 * The gauge's canvas and number, drawn imperatively. A redraw shows the eased arc and the
 * motion where they stand now, and paints only if either moved since the last one.
 */
class GaugeCanvas extends MeterCanvas {
  private readonly painter: Painter | null;
  private readonly limitColor: string;
  private list: GaugeDrawList | null = null;
  private eased: EasedValue | null = null;
  private target = 0;
  /** -1: the dash of an unknown level. */
  private shownNumber = -2;
  private motion: GaugeMotion | null = null;
  private motionSince = 0;
  private css = "";
  // Where the arc and the motion stand at this redraw.
  private arc = 0;
  private dx = 0;
  private scale = 1;
  // What the canvas shows now.
  private drawnList: GaugeDrawList | null = null;
  private drawnArc = NaN;
  private drawnTarget = NaN;
  private drawnDx = NaN;
  private drawnScale = NaN;
  private readonly followUp = new FollowUp(() => this.redraw());
  // The glow is drawn once per size and copied: the canvas's square, at its pixels.
  private readonly room: SpriteRoom = {
    x: -GAUGE_CANVAS_MARGIN,
    y: -GAUGE_CANVAS_MARGIN,
    size: CANVAS_UNITS,
    pixelsPerUnit: 1,
    make: offscreenCanvas,
  };

  constructor(
    canvas: HTMLCanvasElement,
    private readonly overlay: SVGSVGElement,
    private readonly number: SVGTextElement,
  ) {
    super(canvas, CANVAS_UNITS, CANVAS_UNITS);
    this.painter = this.pen && new Painter(this.pen, this.room);
    this.limitColor = themeColor(canvas, "--zone-too-loud");
  }

  setFigures(figures: GaugeFigures): void {
    this.list = new GaugeDrawList(figures, { limit: this.limitColor });
    this.redraw();
  }

  setMotion(motion: GaugeMotion | null): void {
    if (motion === this.motion) return;
    this.motion = motion;
    this.motionSince = performance.now();
    this.redraw();
  }

  /** `unavailable`: no level is known (the microphone is lost); the number shows a dash. */
  setLevel(level: number, unavailable = false): void {
    this.target = unavailable ? 0 : displayLevel(level);
    // The first level shows at once; later ones ease from where the arc stands.
    this.eased ??= new EasedValue(this.target, ARC_EASE_MS);
    const n = unavailable ? -1 : Math.round(level);
    if (n !== this.shownNumber) {
      this.shownNumber = n;
      const shown = n < 0 ? "—" : String(n);
      // The text node is changed in place: replacing it each time (as `textContent` does)
      // makes the engine tear down and rebuild the text's layout objects with every number.
      const text = this.number.firstChild;
      if (text) text.nodeValue = shown;
      else this.number.textContent = shown;
    }
    this.redraw();
  }

  override dispose(): void {
    this.followUp.cancel();
  }

  protected override update(): void {
    const now = performance.now();
    this.arc = this.eased ? this.eased.at(this.target, now) : this.target;
    const motion = this.motion !== null && !prefersReducedMotion() ? this.motion : null;
    const value = motion ? shownMotionValue(motion, now - this.motionSince) : 0;
    this.dx = motion === "shake" ? value : 0;
    this.scale = motion === "pulse" ? value : 1;
    // The texts move with the arc.
    const css = motion ? motionCss(motion, value) : "";
    if (css !== this.css) {
      this.css = css;
      this.overlay.style.transform = css;
    }
    this.paintIfStale();
    const easing = this.eased ? this.eased.remaining(now) : 0;
    // The views' redraws carry the motion on; this one stands in only when they stop coming, so
    // that it never adds a paint between them.
    this.followUp.ask(now, motion || easing > 0 ? OWN_REDRAW_MS : 0);
  }

  protected override ready(): boolean {
    return this.painter !== null && this.list !== null;
  }

  protected override upToDate(): boolean {
    return (
      this.list === this.drawnList &&
      this.arc === this.drawnArc &&
      this.target === this.drawnTarget &&
      this.dx === this.drawnDx &&
      this.scale === this.drawnScale
    );
  }

  protected override paint(pen: CanvasRenderingContext2D, dpr: number): void {
    const { arc, dx, scale } = this;
    const list = this.list!;
    this.room.pixelsPerUnit = dpr;
    this.drawnList = list;
    this.drawnArc = arc;
    this.drawnTarget = this.target;
    this.drawnDx = dx;
    this.drawnScale = scale;
    // The motion as CSS would apply it to the 220-unit square: about its centre.
    const k = dpr * scale;
    const origin = GAUGE_CENTER * (1 - scale);
    pen.setTransform(
      k,
      0,
      0,
      k,
      dpr * (GAUGE_CANVAS_MARGIN + dx + origin),
      dpr * (GAUGE_CANVAS_MARGIN + origin),
    );
    this.painter!.paint(list.at(arc, this.target));
  }
}

const LimitLabel = memo(function LimitLabel({ figures }: { figures: GaugeFigures }) {
  const { t } = useTranslation();
  return (
    <text
      className="level-gauge__limit"
      x={figures.limitLabel.x}
      y={figures.limitLabel.y}
      transform={`rotate(${figures.limitLabelTurn.toFixed(2)} ${figures.limitLabel.x.toFixed(2)} ${figures.limitLabel.y.toFixed(2)})`}
      textAnchor="middle"
      dominantBaseline="central"
    >
      {t("wave.limit")}
    </text>
  );
});

/** Looked up only when the zone changes, not with every level. */
const ZoneName = memo(function ZoneName({ zone, lost }: { zone: Zone; lost: boolean }) {
  const { t } = useTranslation();
  return (
    <text
      className="level-gauge__zone"
      data-testid="live-zone"
      x={GAUGE_CENTER}
      y={120}
      textAnchor="middle"
      fill={lost ? "var(--text-muted)" : zone.color}
    >
      {lost ? t("app.micLostShort") : t(`zones.${zone.name}`)}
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

interface GaugeFigureProps {
  /** null: the level comes straight from the store's view updates. */
  level: number | null;
  threshold: number;
  zone: Zone;
}

const GaugeFigure = memo(function GaugeFigure({ level, threshold, zone }: GaugeFigureProps) {
  const { t } = useTranslation();
  const isActive = useMonitor((s) => s.isActive);
  const lost = useMonitor((s) => s.micLost);
  const figures = useMemo(() => gaugeFigures(buildZoneTable(threshold), threshold), [threshold]);
  const motion: GaugeMotion | null = lost
    ? null
    : zone.name === "TOO_LOUD"
      ? "shake"
      : zone.name === "GOOD" && isActive
        ? "pulse"
        : null;
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const overlayRef = useRef<SVGSVGElement>(null);
  const numberRef = useRef<SVGTextElement>(null);
  const gauge = useMeterCanvas(
    () => new GaugeCanvas(canvasRef.current!, overlayRef.current!, numberRef.current!),
  );
  const meterRef = useRef<HTMLDivElement>(null);
  const meter = useRef<MeterValue | null>(null);
  const fromStore = level === null;

  useLayoutEffect(() => {
    const m = new MeterValue(meterRef.current!);
    meter.current = m;
    return () => m.dispose();
  }, []);
  useLayoutEffect(() => gauge.current!.setFigures(figures), [figures]);
  useLayoutEffect(() => gauge.current!.setMotion(motion), [motion]);
  useLayoutEffect(() => {
    if (level === null) return;
    gauge.current!.setLevel(level);
    meter.current!.set(level, zone.name);
  }, [level, zone]);
  useLayoutEffect(() => {
    if (!fromStore) return;
    const g = gauge.current!;
    const m = meter.current!;
    const lostWords = t("app.micLost");
    const show = (s: ReturnType<typeof viewState>) => {
      g.setLevel(s.level, s.micLost);
      m.set(s.level, s.zone.name, s.micLost ? lostWords : null);
    };
    show(viewState());
    return subscribeViews(show);
  }, [fromStore, t]);

  return (
    <div
      ref={meterRef}
      className={motion ? `level-gauge level-gauge--${motion}` : "level-gauge"}
      data-zone={lost ? "lost" : zone.name}
      role="meter"
      aria-label={t("a11y.level")}
    >
      <canvas ref={canvasRef} className="level-gauge__canvas" aria-hidden="true" />
      {/* The meter's value says what its texts show. */}
      <svg
        ref={overlayRef}
        aria-hidden="true"
        className="level-gauge__svg"
        width={GAUGE_SIZE}
        height={GAUGE_SIZE}
        viewBox={`0 0 ${GAUGE_SIZE} ${GAUGE_SIZE}`}
      >
        <LimitLabel figures={figures} />
        {/* Its text is written by the canvas's redraws. */}
        <text
          ref={numberRef}
          className="level-gauge__number"
          data-testid="live-level"
          x={GAUGE_CENTER}
          y={100}
          textAnchor="middle"
          fill={zone.color}
        />
        <ZoneName zone={zone} lost={lost} />
        <Streak />
      </svg>
    </div>
  );
});

/** The store's limit and zone; the level comes from the store's view updates, without a render. */
function GaugeFromStore() {
  const threshold = useMonitor((s) => s.threshold);
  const zone = useMonitor((s) => s.zone);
  return <GaugeFigure level={null} threshold={threshold} zone={zone} />;
}

export const LevelGauge = memo(function LevelGauge(props: LevelGaugeProps) {
  return props.level === undefined ? <GaugeFromStore /> : <GaugeFigure {...props} />;
});
