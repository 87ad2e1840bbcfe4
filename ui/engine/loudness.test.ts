import { describe, expect, it } from "vitest";
import {
  aWeight,
  aWeightTable,
  displayLevel,
  LevelSmoother,
  levelFromSpectrum,
  RollingAverage,
  suggestLimit,
} from "./loudness";

// The A-weighting written as its analogue filter: a fourfold zero at 0 Hz, double poles at
// 20.6 Hz and 12194 Hz, single poles at 107.7 Hz and 737.9 Hz; the gain |H(jω)|, normalised to
// 1 at 1 kHz, is the linear weight.
const POLES_HZ = [20.6, 20.6, 107.7, 737.9, 12194, 12194];
function filterGain(f: number): number {
  const w = 2 * Math.PI * f;
  return POLES_HZ.reduce((g, p) => g / Math.hypot(w, 2 * Math.PI * p), w ** 4);
}
function referenceWeight(bin: number, binCount: number, rate: number): number {
  const f = (bin * rate) / 2 / binCount;
  return f < 20 ? 0 : filterGain(f) / filterGain(1000);
}
/** Weighted rms of the bytes on the 0…100 scale, unrounded. */
function referenceLevel(frame: Uint8Array, rate: number): number {
  let energy = 0;
  let weight = 0;
  frame.forEach((b, k) => {
    const w = referenceWeight(k, frame.length, rate);
    energy += w * b * b;
    weight += w;
  });
  return (100 * Math.sqrt(energy / weight)) / 255;
}

describe("A-weighting", () => {
  it.each([
    [1, 0.2656],
    [5, 0.9765],
    [13, 1.1574],
    [64, 0.6383],
    [127, 0.2614],
  ])("bin %i at 48 kHz weighs %f", (bin, w) => {
    expect(aWeight(bin, 128, 48000)).toBeCloseTo(w, 4);
  });

  it.each([48000, 44100, 8000])("gives every bin at %i Hz the filter's gain", (rate) => {
    const table = aWeightTable(128, rate);
    table.forEach((w, k) => expect(w, `bin ${k}`).toBeCloseTo(referenceWeight(k, 128, rate), 6));
  });

  it("weighs exactly 1 at 1 kHz and nothing below 20 Hz", () => {
    expect(aWeight(1, 24, 48000)).toBeCloseTo(1, 12); // 1000 Hz
    expect(aWeight(0, 128, 48000)).toBe(0);
    expect(aWeight(1, 128, 4000)).toBe(0); // 15.6 Hz
  });

  it("peaks at bin 13 and stays above 1.15 from bin 11 to 16", () => {
    const t = aWeightTable(128, 48000);
    let best = 0;
    for (let k = 1; k < 128; k++) if (t[k]! > t[best]!) best = k;
    expect(best).toBe(13);
    for (let k = 11; k <= 16; k++) expect(t[k]!).toBeGreaterThan(1.15);
  });

  it("keeps one single-precision table and rebuilds it when the pair changes", () => {
    const a = aWeightTable(128, 48000);
    expect(a).toBeInstanceOf(Float32Array);
    expect(aWeightTable(128, 48000)).toBe(a);
    const b = aWeightTable(128, 44100);
    expect(b).not.toBe(a);
    expect(b[6]).not.toBe(a[6]);
    const c = aWeightTable(128, 48000);
    expect(c).not.toBe(a); // only one entry is cached
    expect(Array.from(c)).toEqual(Array.from(a));
    expect(aWeightTable(64, 48000)).toHaveLength(64);
  });
});

describe("levelFromSpectrum", () => {
  const filled = (b: number) => new Uint8Array(128).fill(b);
  it.each([
    [0, 0],
    [255, 100],
    [128, 50],
    [64, 25],
  ])("a flat frame of %i gives %i", (b, level) => {
    expect(levelFromSpectrum(filled(b))).toBe(level);
  });

  it("ignores bin 0, gives 0 without bins and when every weight is zero", () => {
    const f = new Uint8Array(128);
    f[0] = 255;
    expect(levelFromSpectrum(f)).toBe(0);
    expect(levelFromSpectrum(new Uint8Array(0))).toBe(0);
    // 8 bins at a 40 Hz rate: the top bin is 17.5 Hz, all below 20 Hz
    expect(levelFromSpectrum(new Uint8Array(8).fill(200), 40)).toBe(0);
  });

  // Worked levels, each also derived from the reference below: one bin lit, loud low bins over a
  // quiet rest (the weighting damps them), and a spectrum that falls with frequency, at two
  // rates each so that the rate's own table is seen to count.
  const lone = new Uint8Array(128);
  lone[13] = 200;
  const lowHeavy = Uint8Array.from({ length: 128 }, (_, k) => (k < 8 ? 250 : 40));
  const falling = Uint8Array.from({ length: 128 }, (_, k) => Math.max(0, 220 - 3 * k));
  it.each<[string, number, number, Uint8Array]>([
    ["bin 13 alone", 48000, 9, lone],
    ["bin 13 alone", 8000, 5, lone],
    ["loud low bins", 48000, 29, lowHeavy],
    ["loud low bins", 44100, 28, lowHeavy],
    ["a falling spectrum", 48000, 45, falling],
    ["a falling spectrum", 44100, 44, falling],
  ])("%s at %i Hz reads %i", (_, rate, level, frame) => {
    expect(Math.floor(referenceLevel(frame, rate) + 0.5)).toBe(level);
    expect(levelFromSpectrum(frame, rate)).toBe(level);
  });
});

describe("displayLevel", () => {
  it.each([
    [25, 50],
    [50, 71],
    [70, 84],
    [100, 100],
    [0, 0],
    [-5, 0],
  ])("%i sits at %i", (level, shown) => {
    expect(displayLevel(level)).toBe(shown);
  });
});

describe("LevelSmoother", () => {
  it("passes the first value, then blends with alpha 0.3: 40 → 58 → 71", () => {
    const s = new LevelSmoother();
    expect(s.update(40)).toBe(40);
    expect(s.update(100)).toBe(58);
    expect(s.update(100)).toBe(71);
    s.reset();
    expect(s.update(10)).toBe(10);
  });

  it("keeps the unrounded value between updates", () => {
    const s = new LevelSmoother(0.5);
    s.update(0);
    expect(s.update(1)).toBe(1); // 0.5 rounds up
    expect(s.update(0)).toBe(0); // 0.25, not 0.5 from a rounded 1
  });
});

describe("RollingAverage", () => {
  it("averages only what was pushed until the window wraps, then the last 30", () => {
    const r = new RollingAverage();
    expect(r.push(10)).toBe(10);
    expect(r.push(20)).toBe(15);
    for (let i = 0; i < 28; i++) r.push(20);
    // 31st push replaces the first value (10): all 20s now
    expect(r.push(20)).toBe(20);
    r.reset();
    expect(r.push(7)).toBe(7);
  });

  it("rounds halves up", () => {
    const r = new RollingAverage(2);
    r.push(70);
    expect(r.push(71)).toBe(71); // 70.5
  });
});

describe("suggestLimit", () => {
  const range = (a: number, b: number) => Array.from({ length: b - a + 1 }, (_, i) => a + i);
  it.each<[string, number[], number]>([
    ["no samples", [], 70],
    ["1 … 100", range(1, 100), 86],
    ["fifty 30s", new Array(50).fill(30), 40],
    ["fifty 99s", new Array(50).fill(99), 95],
    ["one sample", [60], 70],
    ["two samples", [80, 60], 60],
    ["twenty samples 1 … 20", range(1, 20), 40],
    ["unsorted input", [...range(1, 100)].reverse(), 86],
    ["fractional percentile rounds half up", [...new Array(18).fill(50), 60.5, 60.5, 90, 90], 61],
  ])("%s", (_, samples, limit) => {
    expect(suggestLimit(samples)).toBe(limit);
  });

  it("does not reorder the caller's samples", () => {
    const s = [3, 1, 2];
    suggestLimit(s);
    expect(s).toEqual([3, 1, 2]);
  });
});
