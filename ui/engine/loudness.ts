// The level: one integer 0..100 per analyser frame, A-weighted so that it follows how loud a
// voice sounds rather than how much low-frequency energy the microphone picks up.

/** Nearest integer, halves up. Every rounding in the engine goes through here. */
export function roundHalfUp(x: number): number {
  return Math.floor(x + 0.5);
}

// IEC 61672-1 A-weighting magnitude response as a linear factor.
function aResponse(f: number): number {
  const f2 = f * f;
  const c1 = 20.6 * 20.6;
  const c2 = 107.7 * 107.7;
  const c3 = 737.9 * 737.9;
  const c4 = 12194 * 12194;
  return (c4 * f2 * f2) / ((f2 + c1) * Math.sqrt((f2 + c2) * (f2 + c3)) * (f2 + c4));
}

const A_AT_1K = aResponse(1000);

/** Linear A-weight of one analyser bin, normalised to exactly 1 at 1 kHz. */
export function aWeight(bin: number, binCount: number, sampleRate: number): number {
  const f = (bin * sampleRate) / (binCount * 2);
  if (!(f >= 20)) return 0;
  return aResponse(f) / A_AT_1K;
}

interface WeightTable {
  binCount: number;
  sampleRate: number;
  weights: Float32Array;
}

// One table only: the live loop and the calibration both run at the context's rate, so the
// pair changes at most when the audio device does.
let cachedTable: WeightTable | null = null;

export function aWeightTable(binCount: number, sampleRate: number): Float32Array {
  if (cachedTable && cachedTable.binCount === binCount && cachedTable.sampleRate === sampleRate) {
    return cachedTable.weights;
  }
  const weights = new Float32Array(binCount);
  for (let k = 0; k < binCount; k++) weights[k] = aWeight(k, binCount, sampleRate);
  cachedTable = { binCount, sampleRate, weights };
  return weights;
}

/** A-weighted rms of the byte spectrum, scaled to 0..100. Runs every display frame: no allocation. */
export function levelFromSpectrum(frame: Uint8Array, sampleRate = 48000): number {
  const n = frame.length;
  if (n === 0) return 0;
  const w = aWeightTable(n, sampleRate);
  let s = 0;
  let sw = 0;
  for (let k = 0; k < n; k++) {
    const b = frame[k]!;
    const wk = w[k]!;
    s += wk * b * b;
    sw += wk;
  }
  if (sw === 0) return 0;
  const level = roundHalfUp((Math.sqrt(s / sw) / 255) * 100);
  return level > 100 ? 100 : level;
}

/** Where a level sits on a meter: a square-root scale so quiet speech is still visible. */
export function displayLevel(level: number): number {
  return roundHalfUp(Math.sqrt(Math.max(0, level) / 100) * 100);
}

export class LevelSmoother {
  readonly alpha: number;
  private value = 0;
  private initialized = false;

  constructor(alpha = 0.3) {
    this.alpha = alpha;
  }

  update(level: number): number {
    if (!this.initialized) {
      this.value = level;
      this.initialized = true;
      return level;
    }
    this.value = this.alpha * level + (1 - this.alpha) * this.value;
    return roundHalfUp(this.value);
  }

  reset(): void {
    this.value = 0;
    this.initialized = false;
  }
}

export class RollingAverage {
  readonly windowSize: number;
  private readonly buffer: Float64Array;
  private index = 0;
  private filled = false;

  constructor(windowSize = 30) {
    this.windowSize = windowSize;
    this.buffer = new Float64Array(windowSize);
  }

  /** Stores the level and returns the rounded mean of the window (only the values seen so far until it wraps). */
  push(level: number): number {
    this.buffer[this.index] = level;
    this.index = (this.index + 1) % this.windowSize;
    if (this.index === 0) this.filled = true;
    const n = this.filled ? this.windowSize : this.index;
    let sum = 0;
    for (let i = 0; i < n; i++) sum += this.buffer[i]!;
    return roundHalfUp(sum / n);
  }

  reset(): void {
    this.buffer.fill(0);
    this.index = 0;
    this.filled = false;
  }
}

/** Proposed limit from sampled levels: the 90th percentile after dropping the loudest 5 %. */
export function suggestLimit(samples: readonly number[]): number {
  if (samples.length === 0) return 70;
  const sorted = [...samples].sort((a, b) => a - b);
  const drop = Math.ceil(sorted.length / 20);
  const remaining = sorted.length - drop;
  if (remaining <= 0) return 70;
  const pos = Math.min(Math.floor((remaining * 9) / 10), remaining - 1);
  return Math.min(95, Math.max(40, roundHalfUp(sorted[pos]!)));
}
