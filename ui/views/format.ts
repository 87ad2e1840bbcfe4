// Time texts of the gauge and the mini bar; the clocks share the sessions' duration text.

/** The running streak: 45s under a minute, then 1:05, 12:00, 60:00. */
export function formatStreak(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  if (s < 60) return `${s}s`;
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}

/** The mini bar's session time: minutes without a leading zero, then two-digit seconds. */
export function formatMiniTimer(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}
