// How a session's durations are written: on the running clocks, in the summary, the history
// list, the copied results and the CSV export alike.

export function formatMinSec(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(Math.floor(s / 60))}:${two(s % 60)}`;
}
