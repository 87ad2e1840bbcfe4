// An independent model of what the page should read for a steady sine: the analyser's byte
// spectrum computed here from first principles (Blackman window, DFT, |X|/N, per-reading
// smoothing, decibels, byte mapping) and then the A-weighted level. Shares no code with the page.

const N = 256;
const MIN_DB = -100;
const MAX_DB = -30;

function blackman(n) {
  const a = 0.16;
  return (
    (1 - a) / 2 - 0.5 * Math.cos((2 * Math.PI * n) / N) + (a / 2) * Math.cos((4 * Math.PI * n) / N)
  );
}

/** |X[k]|/N for k = 0 … N/2 − 1 of one windowed frame of A·sin(2πf n/fs + phase). */
export function frameMagnitudes(freq, amplitude, sampleRate, phase) {
  const mags = new Float64Array(N / 2);
  const x = new Float64Array(N);
  for (let n = 0; n < N; n++) {
    x[n] = blackman(n) * amplitude * Math.sin((2 * Math.PI * freq * n) / sampleRate + phase);
  }
  for (let k = 0; k < N / 2; k++) {
    let re = 0;
    let im = 0;
    for (let n = 0; n < N; n++) {
      re += x[n] * Math.cos((2 * Math.PI * k * n) / N);
      im -= x[n] * Math.sin((2 * Math.PI * k * n) / N);
    }
    mags[k] = Math.hypot(re, im) / N;
  }
  return mags;
}

/**
 * Steady state of the smoothed spectrum: successive readings see the tone at unrelated phases,
 * so the exponential average (any time constant < 1) settles on the mean magnitude over phase.
 */
export function steadyMagnitudes(freq, amplitude, sampleRate, phases = 64) {
  const mean = new Float64Array(N / 2);
  for (let p = 0; p < phases; p++) {
    const m = frameMagnitudes(freq, amplitude, sampleRate, (2 * Math.PI * p) / phases);
    for (let k = 0; k < mean.length; k++) mean[k] += m[k] / phases;
  }
  return mean;
}

export function toBytes(mags) {
  return Array.from(mags, (m) => {
    const db = m > 0 ? 20 * Math.log10(m) : -Infinity;
    return Math.max(0, Math.min(255, Math.floor((255 * (db - MIN_DB)) / (MAX_DB - MIN_DB))));
  });
}

function aResponse(f) {
  const f2 = f * f;
  return (
    (12194 ** 2 * f2 * f2) /
    ((f2 + 20.6 ** 2) * Math.sqrt((f2 + 107.7 ** 2) * (f2 + 737.9 ** 2)) * (f2 + 12194 ** 2))
  );
}

/** A-weighted level of a byte spectrum, weights held in single precision. */
export function weightedLevel(bytes, sampleRate) {
  let s = 0;
  let w = 0;
  for (let k = 0; k < bytes.length; k++) {
    const f = (k * sampleRate) / (2 * bytes.length);
    const wk = f < 20 ? 0 : Math.fround(aResponse(f) / aResponse(1000));
    s += wk * bytes[k] * bytes[k];
    w += wk;
  }
  if (w === 0) return 0;
  return Math.min(100, Math.floor((Math.sqrt(s / w) / 255) * 100 + 0.5));
}

/** The level the page should settle on for a steady sine, with the spread over single frames. */
export function predictSineLevel(freq, amplitude, sampleRate) {
  const level = weightedLevel(toBytes(steadyMagnitudes(freq, amplitude, sampleRate)), sampleRate);
  let lo = Infinity;
  let hi = -Infinity;
  for (let p = 0; p < 16; p++) {
    const l = weightedLevel(
      toBytes(frameMagnitudes(freq, amplitude, sampleRate, (2 * Math.PI * p) / 16)),
      sampleRate,
    );
    lo = Math.min(lo, l);
    hi = Math.max(hi, l);
  }
  return { level, lo, hi };
}
