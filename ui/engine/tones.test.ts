import { describe, expect, it } from "vitest";
import { createTonePlayer, milestoneIndex, type ToneContext } from "./tones";

interface Note {
  freq: number;
  at: number; // ms on the context's clock when the note starts
  dur: number; // ms
  gain: number;
}

// A context that records what each note schedules. Its clock starts at 3.5 s and runs with the
// test's wall clock; nothing fires by itself, so a figure that plays right needs no timers.
// A context made outside a user gesture may start "suspended" (WebKit does so); `resume` says
// how it answers a request to run.
function fakeSetup(
  opts: {
    contextThrows?: boolean;
    noContext?: boolean;
    suspended?: boolean;
    resume?: "runs" | "refused";
  } = {},
) {
  const wallStart = 1_000_000;
  let clock = wallStart;
  const notes: Note[] = [];
  const faults: string[] = [];
  let contextsMade = 0;
  let state = opts.suspended ? "suspended" : "running";
  let resumes = 0;
  const makeContext = (): ToneContext => ({
    get currentTime() {
      return 3.5 + (clock - wallStart) / 1000;
    },
    destination: {} as AudioNode,
    get state() {
      return state;
    },
    resume() {
      resumes++;
      if (opts.resume === "refused")
        return Promise.reject(new DOMException("no", "NotAllowedError"));
      state = "running";
      return Promise.resolve();
    },
    createOscillator() {
      let started = NaN;
      const osc = {
        type: "",
        frequency: { value: 0 },
        connect() {},
        start(t: number) {
          started = t;
        },
        stop(t: number) {
          notes.push({
            freq: osc.frequency.value,
            at: Math.round(started * 1000),
            dur: Math.round((t - started) * 1000),
            gain: gainSet?.[0] ?? NaN,
          });
          // The envelope must begin with the note and fade out exactly as it stops.
          if (gainSet?.[1] !== started)
            faults.push(`gain set at ${gainSet?.[1]}, note at ${started}`);
          if (ramp?.[0] !== 0.001 || ramp[1] !== t) faults.push(`ramp ${ramp}, stop at ${t}`);
          if (osc.type !== "sine") faults.push(`wave ${osc.type}`);
        },
      };
      return osc as unknown as OscillatorNode;
    },
    createGain() {
      gainSet = undefined;
      ramp = undefined;
      return {
        connect() {},
        gain: {
          setValueAtTime: (v: number, t: number) => (gainSet = [v, t]),
          exponentialRampToValueAtTime: (v: number, t: number) => (ramp = [v, t]),
        },
      } as unknown as GainNode;
    },
  });
  let gainSet: [number, number] | undefined;
  let ramp: [number, number] | undefined;
  const player = createTonePlayer({
    now: () => clock,
    createContext: () => {
      contextsMade++;
      if (opts.contextThrows) throw new Error("no output device");
      return opts.noContext ? null : makeContext();
    },
  });
  return {
    player,
    notes,
    faults,
    advance: (ms: number) => {
      clock += ms;
    },
    contexts: () => contextsMade,
    resumes: () => resumes,
    state: () => state,
  };
}

/** [frequency, start ms on the context clock, duration ms, gain] per note. */
const table = (n: Note[]) => n.map((x) => [x.freq, x.at, x.dur, x.gain]);

describe("figures", () => {
  it("schedules every note of the alert figures on the context clock at once", () => {
    const t = fakeSetup();
    t.player.playAlertOn();
    expect(table(t.notes)).toEqual([
      [659.25, 3500, 150, 0.06],
      [523.25, 3620, 180, 0.06],
    ]);
    t.notes.length = 0;
    t.advance(20000);
    t.player.playAlertOff();
    expect(table(t.notes)).toEqual([
      [523.25, 23500, 150, 0.06],
      [659.25, 23620, 200, 0.06],
    ]);
    expect(t.faults).toEqual([]);
  });

  it.each([
    [0, [523.25]],
    [1, [523.25, 654.0625]],
    [2, [523.25, 654.0625, 784.875]],
    [3, [523.25, 654.0625, 784.875, 1046.5]],
  ])("milestone chime %i plays %j", (index, freqs) => {
    const t = fakeSetup();
    t.advance(1234);
    t.player.playMilestoneChime(index);
    expect(t.notes.map((n) => n.freq)).toEqual(freqs);
    expect(t.notes.map((n) => n.at)).toEqual([4734, 4834, 4934, 5034].slice(0, index + 1));
    expect(t.notes.map((n) => n.dur)).toEqual([150, 150, 150, 200].slice(0, index + 1));
    expect(t.notes.every((n) => n.gain === 0.08)).toBe(true);
    expect(t.faults).toEqual([]);
  });

  it("plays a single tone now, with the given envelope", () => {
    const t = fakeSetup();
    t.advance(500);
    t.player.playTone(440, 0.1, 0.2);
    expect(table(t.notes)).toEqual([[440, 4000, 100, 0.2]]);
    expect(t.faults).toEqual([]);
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
    expect(table(t.notes)).toEqual([
      [659.25, 3500, 150, 0.06],
      [523.25, 3620, 180, 0.06],
      [523.25, 13500, 150, 0.06],
      [659.25, 13620, 200, 0.06],
    ]);
  });

  it("is not touched by chimes, which play while alerts are gated", () => {
    const t = fakeSetup();
    t.player.playAlertOn();
    t.advance(1000);
    t.notes.length = 0;
    t.player.playMilestoneChime(0);
    t.player.playAlertOff(); // still gated from the alert-on 1 s ago
    expect(table(t.notes)).toEqual([[523.25, 4500, 150, 0.08]]);
    t.advance(9000);
    t.player.playAlertOff(); // 10 s after the alert-on, the chime did not renew the gate
    expect(t.notes.map((n) => n.at)).toEqual([4500, 13500, 13620]);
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
    expect(t.notes).toHaveLength(5);
  });

  it("asks a context that starts suspended to run, and only while it is suspended", async () => {
    const t = fakeSetup({ suspended: true, resume: "runs" });
    t.player.playAlertOn();
    expect(t.resumes()).toBe(1);
    await Promise.resolve();
    expect(t.state()).toBe("running");
    t.advance(500);
    t.player.playMilestoneChime(0);
    expect(t.resumes()).toBe(1);
    expect(t.notes.map((n) => n.freq)).toEqual([659.25, 523.25, 523.25]);
  });

  it("schedules the figure all the same when the suspended context refuses to run", async () => {
    const t = fakeSetup({ suspended: true, resume: "refused" });
    expect(() => t.player.playAlertOn()).not.toThrow();
    await Promise.resolve();
    expect(t.resumes()).toBe(1);
    expect(t.state()).toBe("suspended");
    expect(t.notes).toHaveLength(2);
    t.advance(500);
    t.player.playMilestoneChime(0); // still suspended: asked again
    expect(t.resumes()).toBe(2);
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
    expect(t.notes).toHaveLength(0);
    expect(t.contexts()).toBe(1); // not retried on every tone
  });
});
