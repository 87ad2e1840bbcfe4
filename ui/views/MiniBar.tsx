// The bar that replaces the page in mini mode, beside a game: start or stop, pause or resume,
// the level strip, the zone (or PAUSED) and the session time; a click anywhere else returns to
// the main window. Now and then a recommendation row slides out under it.
//
// It must cost next to nothing while monitoring: each part subscribes to exactly the fields it
// draws, so a new level redraws the strip alone, a zone change the badge and the border, and a
// second tick the timer. The bar as a whole redraws only when the row comes or goes.

import {
  memo,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type MouseEvent,
  type ReactElement,
  type ReactNode,
} from "react";
import { useTranslation } from "react-i18next";
import { displayLevel } from "../engine/loudness";
import { leaveMiniMode, requestMiniBarHeight } from "../host/miniMode";
import { monitorStore, shownLevel } from "../engine/monitorStore";
import type { Sponsor } from "../sponsors/feed";
import { useEased, useFadedColor } from "./drawing/easing";
import { useMotionClock } from "./drawing/motion";
import { formatMiniTimer } from "./format";
import { MeterValue } from "./meterValue";
import {
  barAlertLook,
  MINI_HEIGHT,
  MINI_HEIGHT_WITH_ROW,
  PULSING_TIERS,
  restGlow,
  stripGlow,
} from "./miniBarLook";
import { MiniRowTimer } from "./miniRowTimer";
import { MiniWarmup } from "./MiniWarmup";
import { useOwnClick } from "./pressOrigin";
import { openSponsor, useSponsorRotation } from "./SponsorCard";
import { subscribeViews, useMonitor, viewState } from "./useMonitor";
import "./MiniBar.css";

export interface MiniBarProps {
  /** Begins monitoring at once (no warm-up from the bar). */
  onStart(): void;
  onStop(): void;
  onPause(): void;
  onResume(): void;
  /** The warm-up before a start is open: the bar shows it, and a start follows its end. */
  warmup?: boolean;
}

// ---- Icons (10 × 10, drawn in the button's colour) -----------------------------------------

const PlayIcon = () => (
  <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden="true">
    <path d="M2 0 L10 5 L2 10 Z" fill="currentColor" />
  </svg>
);

const StopIcon = () => (
  <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden="true">
    <rect x="1" y="1" width="8" height="8" rx="1" fill="currentColor" />
  </svg>
);

const PauseIcon = () => (
  <svg width="10" height="10" viewBox="0 0 10 10" aria-hidden="true">
    <rect x="1" y="1" width="3" height="8" rx="0.5" fill="currentColor" />
    <rect x="6" y="1" width="3" height="8" rx="0.5" fill="currentColor" />
  </svg>
);

// ---- The bar's parts -----------------------------------------------------------------------

// A button's click is its own: it never reaches the bar, which would leave mini mode.
const own = (action: () => void) => (e: MouseEvent) => {
  e.stopPropagation();
  action();
};

const MiniControls = memo(function MiniControls({
  onStart,
  onStop,
  onPause,
  onResume,
}: MiniBarProps) {
  const { t } = useTranslation();
  const isActive = useMonitor((s) => s.isActive);
  const isPaused = useMonitor((s) => s.isPaused);
  // The buttons' tooltips are the page's own, drawn from the state of this moment. The web
  // view's native tooltip keeps the text it read when the pointer last moved, so a start that
  // came while the pointer rested on the button left "Start" showing on the Stop button.
  const [hovered, setHovered] = useState<number | null>(null);
  const labels = [
    isActive ? t("app.stop") : t("app.start"),
    ...(isActive ? [isPaused ? t("app.resume") : t("app.pause")] : []),
  ];
  const button = (slot: number, kind: "stop" | "go", action: () => void, icon: ReactElement) => (
    <button
      type="button"
      className={`mini-bar__btn mini-bar__btn--${kind}`}
      // Empty, so that the bar's own tooltip does not show over the button.
      title=""
      aria-label={labels[slot]}
      onClick={own(action)}
      onPointerEnter={() => setHovered(slot)}
      onPointerLeave={() => setHovered(null)}
    >
      {icon}
    </button>
  );
  const hint = hovered === null ? undefined : labels[hovered];
  return (
    <>
      {isActive ? button(0, "stop", onStop, <StopIcon />) : button(0, "go", onStart, <PlayIcon />)}
      {isActive &&
        (isPaused
          ? button(1, "go", onResume, <PlayIcon />)
          : button(1, "go", onPause, <PauseIcon />))}
      {hint !== undefined && (
        <span key={hovered} className="mini-bar__hint" role="tooltip" data-testid="mini-hint">
          {hint}
        </span>
      )}
    </>
  );
});

/** Width and colour changes take this long; both ease in the redraws themselves. */
const STRIP_EASE_MS = 50;
/** The bar's border and glow follow a new zone or alert over this long. */
const BAR_FADE_MS = 150;

/** `label` and `lostWords` come from the bar, so a new level translates nothing. */
const MiniLevelStrip = memo(function MiniLevelStrip({
  label,
  lostWords,
}: {
  label: string;
  lostWords: string;
}) {
  const strip = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const m = new MeterValue(strip.current!);
    const show = (s: ReturnType<typeof viewState>) =>
      m.set(s.level, s.zone.name, s.micLost ? lostWords : null);
    show(viewState());
    const stop = subscribeViews(show);
    return () => {
      stop();
      m.dispose();
    };
  }, [lostWords]);
  const target = useMonitor((s) => displayLevel(shownLevel(s)));
  const zoneColor = useMonitor((s) => s.zone.color);
  const width = useEased(target, STRIP_EASE_MS);
  const color = useFadedColor(zoneColor, STRIP_EASE_MS)!;
  const glow = useMemo(() => stripGlow(color), [color]);
  return (
    <div ref={strip} className="mini-bar__strip" role="meter" aria-label={label}>
      {/* An empty fill would still show its glow at the left edge. */}
      {width > 0.005 && (
        <div
          className="mini-bar__fill"
          data-testid="mini-level"
          style={{ width: `${width.toFixed(2)}%`, backgroundColor: color, boxShadow: glow }}
        />
      )}
    </div>
  );
});

const MiniZoneBadge = memo(function MiniZoneBadge() {
  const { t } = useTranslation();
  const isPaused = useMonitor((s) => s.isPaused);
  const lost = useMonitor((s) => s.micLost);
  const name = useMonitor((s) => s.zone.name);
  const color = useMonitor((s) => s.zone.color);
  if (lost) {
    return (
      <span
        className="mini-bar__zone mini-bar__zone--lost"
        data-testid="mini-zone"
        title={t("app.micLost")}
      >
        {t("app.micLostShort")}
      </span>
    );
  }
  return (
    <span id="mini-zone" className="mini-bar__zone" data-testid="mini-zone" style={{ color }}>
      {isPaused ? t("app.paused") : t(`zones.${name}`)}
    </span>
  );
});

const MiniTimer = memo(function MiniTimer() {
  const seconds = useMonitor((s) => s.sessionSeconds);
  if (seconds <= 0) return null;
  return (
    <span id="mini-timer" className="mini-bar__timer" data-testid="mini-timer">
      {formatMiniTimer(seconds)}
    </span>
  );
});

/** The bar itself: border and glow by alert tier; a click on it leaves mini mode. */
const MiniBarFrame = memo(function MiniBarFrame({ children }: { children: ReactNode }) {
  const { t } = useTranslation();
  const color = useMonitor((s) => s.zone.color);
  // As in the main view, the alert look belongs to monitoring: after a stop no level comes to
  // bring the tier down, and a stopped bar would pulse red for as long as it shows.
  const tier = useMonitor((s) => (s.isActive && !s.micLost ? s.effectiveTier : 0));
  // Redrawn by itself while the glow pulses; with reduced motion the glow rests.
  const elapsed = useMotionClock(PULSING_TIERS.has(tier) ? `tier${tier}` : null);
  const look = barAlertLook(color, tier, elapsed ?? 0);
  // Zone changes come several times a second while the user speaks: as CSS transitions, each
  // one repainted the bar on every display frame of its fade.
  const border = useFadedColor(look.borderColor, BAR_FADE_MS)!;
  const glowColor = useFadedColor(color, BAR_FADE_MS)!;
  // A press on one of the bar's buttons released elsewhere on the bar: the user let go of a
  // button, and did not ask to leave.
  const barClick = useOwnClick((pressed) => pressed.closest?.("button") != null, leaveMiniMode);
  return (
    <div
      className="mini-bar"
      data-testid="mini-bar"
      data-tier={tier}
      title={t("app.expandTooltip")}
      style={{
        borderColor: border,
        boxShadow: look.pulsing ? look.boxShadow : restGlow(glowColor),
      }}
      {...barClick}
    >
      {children}
    </div>
  );
});

// ---- The recommendation row ----------------------------------------------------------------

interface MiniSponsorRowProps {
  sponsor: Sponsor;
  onOpen(): void;
  onClose(): void;
}

function MiniSponsorRow({ sponsor, onOpen, onClose }: MiniSponsorRowProps) {
  const { t } = useTranslation();
  return (
    <div
      className="mini-row"
      role="link"
      tabIndex={0}
      data-testid="mini-row"
      data-sponsor={sponsor.id}
      onClick={own(onOpen)}
      onKeyDown={(e) => {
        if (e.key === "Enter" && e.target === e.currentTarget) onOpen();
      }}
    >
      <span className="mini-row__text">
        {sponsor.brand} — {sponsor.title}
      </span>
      <span className="mini-row__visit">{t("sponsor.visit")}</span>
      <button
        type="button"
        className="mini-row__close"
        title={t("sponsor.dismiss")}
        aria-label={t("sponsor.dismiss")}
        onClick={own(onClose)}
      >
        ×
      </button>
    </div>
  );
}

// ---- The whole --------------------------------------------------------------------------------

export function MiniBar(props: MiniBarProps) {
  const { t } = useTranslation();
  const rotation = useSponsorRotation();
  const [rowShown, setRowShown] = useState(false);
  const [timer] = useState(
    () =>
      new MiniRowTimer({
        show() {
          rotation.next(monitorStore.getState().zone.name);
          setRowShown(true);
          requestMiniBarHeight(MINI_HEIGHT_WITH_ROW);
        },
        hide() {
          setRowShown(false);
          requestMiniBarHeight(MINI_HEIGHT);
        },
      }),
  );
  // Gone with the bar: nothing is sent once mini mode has ended, so the host's return to the
  // normal window stays the last word.
  useEffect(() => {
    timer.start();
    return () => timer.stop();
  }, [timer]);

  const { onStart, onStop, onPause, onResume } = props;
  return (
    <div className="mini">
      <MiniBarFrame>
        <MiniControls onStart={onStart} onStop={onStop} onPause={onPause} onResume={onResume} />
        <MiniLevelStrip label={t("a11y.level")} lostWords={t("app.micLost")} />
        {/* The part of the bar that leaves mini mode is also a button, for the keyboard. */}
        <button
          type="button"
          className="mini-bar__info"
          aria-labelledby={
            props.warmup
              ? "mini-expand mini-warmup mini-warmup-time"
              : "mini-expand mini-zone mini-timer"
          }
          onClick={own(leaveMiniMode)}
        >
          <span id="mini-expand" hidden>
            {t("a11y.expand")}
          </span>
          {props.warmup ? (
            <MiniWarmup onDone={onStart} />
          ) : (
            <>
              <MiniZoneBadge />
              <MiniTimer />
            </>
          )}
        </button>
      </MiniBarFrame>
      {rowShown && (
        <MiniSponsorRow
          sponsor={rotation.current}
          onOpen={() => {
            openSponsor(rotation.current, "mini");
            timer.dismiss();
          }}
          onClose={() => timer.dismiss()}
        />
      )}
    </div>
  );
}
