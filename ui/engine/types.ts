// Shared shapes of the monitoring engine. Views, sessions and the engine all speak these.

export type ZoneName = "SILENT" | "QUIET" | "GOOD" | "LOUD" | "TOO_LOUD";

export const ZONE_NAMES: readonly ZoneName[] = ["SILENT", "QUIET", "GOOD", "LOUD", "TOO_LOUD"];

export interface Zone {
  readonly name: ZoneName;
  /** Upper bound on the level scale, inclusive. */
  readonly max: number;
  /** CSS hex colour for text, fills and bars. */
  readonly color: string;
  /** Dark background of the zone. */
  readonly bg: string;
}

/** Always exactly five rows, SILENT first, TOO_LOUD last. */
export type ZoneTable = readonly [Zone, Zone, Zone, Zone, Zone];

export type ZoneTimes = Readonly<Record<ZoneName, number>>;

export type MiniPosition = "top-right" | "top-left";

export interface MonitorState {
  level: number;
  zone: Zone;
  history: readonly number[];
  isActive: boolean;
  alertTier: number;
  effectiveTier: number;
  tooLoudSince: number;
  cooldownUntil: number;
  isCoolingDown: boolean;
  streakSeconds: number;
  bestStreak: number;
  peakLevel: number;
  tooLoudCount: number;
  sessionSeconds: number;
  zoneTime: ZoneTimes;
  showMicroRest: boolean;
  lastMicroRestAt: number;
  threshold: number;
  isMiniMode: boolean;
  isCalibrated: boolean;
  selectedMic: string;
  soundAlerts: boolean;
  miniPosition: string;
  isPaused: boolean;
  /** The capture went away during monitoring; the clocks stand still until it is back. */
  micLost: boolean;
  /** The device now heard, when following the default input brought another one; else "". */
  micInUse: string;
}

export interface MonitorActions {
  setLevel(level: number): void;
  incrementSessionTime(): void;
  setActive(active: boolean): void;
  setPaused(paused: boolean): void;
  setThreshold(threshold: number): void;
  setMiniMode(mini: boolean): void;
  toggleMiniMode(): void;
  setCalibrated(calibrated: boolean): void;
  setSelectedMic(id: string): void;
  setSoundAlerts(on: boolean): void;
  setMiniPosition(position: string): void;
  dismissMicroRest(): void;
  resetSession(): void;
  setMicLost(lost: boolean): void;
  setMicInUse(label: string): void;
}

export type MonitorStoreState = MonitorState & MonitorActions;
