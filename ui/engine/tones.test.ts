import { describe, expect, it } from "vitest";
import { createTonePlayer, milestoneIndex, type ToneContext } from "./tones";

interface Played {
  freq: number;
  dur: number;
  gain: number;
  at: number; // fake wall-clock ms when the note started
}

function fakeSetup(opts: { contextThrows?: boolean; noContext?: boolean } = {}) {
  let clock = 1_000_000;
  const played: Played[] = [];
  const timers: { at: number; fn: () => void }[] = [];
  let contextsMade = 0;
  const makeContext = (): ToneContext => {
    const ctx = {
      get currentTime() {
        return clock / 1000;
      },
      destination: {} as AudioNode,
      state: "running",
      createOscillator() {
        const osc = {
          type: "",
          frequency: { value: 0 },
          connect() {},
          start() {},
          stop(t: number) {
            played.push({ freq: osc.frequency.value, dur: t - clock / 1000, gain: g, at: clock });
          },
        };
        return osc as unknown as OscillatorNode;
      },
      createGain() {
        return {
          connect() {},
          gain: {
            setValueAtTime(v: number) {
              g = v;
            },
            exponentialRampToValueAtTime() {},
          },
        } as unknown as GainNode;
      },
    };
    let g = 0;
    return ctx;
  };
  const player = createTonePlayer({
    now: () => clock,
    setTimeout: (fn, ms) => timers.push({ at: clock + ms, fn }),
    createContext: () => {
      contextsMade++;
      if (opts.contextThrows) throw new Error("no output device");
      return opts.noContext ? null : makeContext();
    },
  });
  const advance = (ms: number) => {
    const end = clock + ms;
    for (;;) {
      timers.sort((a, b) => a.at - b.at);
      const next = timers[0];
      if (!next || next.at > end) break;
      timers.shift();
      clock = next.at;
      next.fn();
    }
    clock = end;
  };
  return { player, played, advance, contexts: () => contextsMade };
}

const round = (p: Played[]) => p.map((n) => [n.freq, Math.round(n.dur * 1000), n.gain]);

describe("figures", () => {
  it("plays the alert figures note by note after their delays", () => {
    const t = fakeSetup();
    t.player.playAlertOn();
    expect(round(t.played)).toEqual([[659.25, 150, 0.06]]);
    t.advance(120);
    expect(round(t.played)).toEqual([
      [659.25, 150, 0.06],
      [523.25, 180, 0.06],
    ]);
    expect(t.played[1]!.at - t.played[0]!.at).toBe(120);
    t.played.length = 0;
    t.advance(20000);
    t.player.playAlertOff();
    t.advance(200);
    expect(round(t.played)).toEqual([
      [523.25, 150, 0.06],
      [659.25, 200, 0.06],
    ]);
  });

  it.each([
    [0, [523.25]],
    [1, [523.25, 654.0625]],
    [2, [523.25, 654.0625, 784.875]],
    [3, [523.25, 654.0625, 784.875, 1046.5]],
  ])("milestone chime %i plays %j", (index, freqs) => {
    const t = fakeSetup();
    t.player.playMilestoneChime(index);
    t.advance(400);
    expect(t.played.map((n) => n.freq)).toEqual(freqs);
    expect(t.played.map((n) => n.at - t.played[0]!.at)).toEqual(
      [0, 100, 200, 300].slice(0, index + 1),
    );
    expect(t.played.every((n) => n.gain === 0.08)).toBe(true);
  });

  it("maps streaks to milestone indices by exact value", () => {
    expect([30, 60, 120, 300, 45, 0, 301, 600].map(milestoneIndex)).toEqual([
      0, 1, 2, 3, -1, -1, -1, -1,
    ]);
  });
});

describe("alert gate", () => {
  it("lets the first figure through and drops others within 10 s, for both figures", () => {
    const t = fakeSetup();
    t.player.playAlertOn(); // plays, gate = t0
    t.advance(5000);
    t.player.playAlertOn(); // 5 s later: dropped
    t.advance(4999);
    t.player.playAlertOff(); // 9.999 s: dropped, not delayed
    t.advance(1);
    t.player.playAlertOff(); // exactly 10 s: plays
    t.advance(10000);
    expect(round(t.played)).toEqual([
      [659.25, 150, 0.06],
      [523.25, 180, 0.06],
      [523.25, 150, 0.06],
      [659.25, 200, 0.06],
    ]);
    expect(t.played[2]!.at - t.played[0]!.at).toBe(10000);
  });

  it("is not touched by chimes, which play while alerts are gated", () => {
    const t = fakeSetup();
    t.player.playAlertOn();
    t.advance(1000);
    t.played.length = 0;
    t.player.playMilestoneChime(0);
    t.player.playAlertOff(); // still gated from the alert-on 1 s ago
    expect(round(t.played)).toEqual([[523.25, 150, 0.08]]);
    t.advance(9000);
    t.player.playAlertOff(); // 10 s after the alert-on, the chime did not renew the gate
    expect(t.played).toHaveLength(2);
  });
});

describe("tone context", () => {
  it("is created once, at the first tone", () => {
    const t = fakeSetup();
    expect(t.contexts()).toBe(0);
    t.player.playMilestoneChime(3);
    t.advance(500);
    t.player.playTone(440, 0.1, 0.1);
    expect(t.contexts()).toBe(1);
  });

  it.each([
    ["throws", { contextThrows: true }],
    ["is missing", { noContext: true }],
  ])("skips every tone silently when the output %s", (_, opts) => {
    const t = fakeSetup(opts);
    expect(() => {
      t.player.playAlertOn();
      t.player.playMilestoneChime(3);
      t.advance(500);
    }).not.toThrow();
    expect(t.played).toHaveLength(0);
    expect(t.contexts()).toBe(1); // not retried on every tone
  });
});
