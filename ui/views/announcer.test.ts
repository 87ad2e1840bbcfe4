import { describe, expect, it } from "vitest";
import "../i18n";
import { createMonitorStore } from "../engine/monitorStore";
import { ANNOUNCE_GAP_MS, Announcer, monitorAnnouncement } from "./announcer";
import { METER_VALUE_MS, MeterValue } from "./meterValue";

/** A fake clock with one-shot timers. */
function clock() {
  let now = 0;
  const timers = new Map<number, { at: number; fn: () => void }>();
  let id = 0;
  return {
    now: () => now,
    setTimer: (fn: () => void, ms: number) => {
      timers.set(++id, { at: now + ms, fn });
      return id;
    },
    clearTimer: (h: unknown) => void timers.delete(h as number),
    advance(ms: number) {
      now += ms;
      for (const [k, t] of [...timers]) {
        if (t.at <= now) {
          timers.delete(k);
          t.fn();
        }
      }
    },
    /** Time passes, but a busy thread has not run the timers that fell due. */
    late(ms: number) {
      now += ms;
    },
    pending: () => timers.size,
  };
}

describe("what a session says", () => {
  // Drives a real store with a fake clock; the store's own zone hysteresis decides the zones.
  function session() {
    let now = 0;
    const store = createMonitorStore({
      now: () => now,
      playAlertOn() {},
      playAlertOff() {},
      playMilestoneChime() {},
    });
    store.getState().setThreshold(70);
    store.getState().setActive(true);
    const said: string[] = [];
    store.subscribe((s, prev) => {
      const a = monitorAnnouncement(s, prev);
      if (a) said.push(`${a.alert ? "!" : ""}${a.text}`);
    });
    return {
      store,
      said,
      level(level: number, frames: number, msPerFrame = 1000 / 60) {
        for (let i = 0; i < frames; i++) {
          now += msPerFrame;
          store.getState().setLevel(level);
        }
      },
    };
  }

  it("says too loud on the way in, the zone on the way out, and each rise of the alert", () => {
    const s = session();
    s.level(40, 60);
    expect(s.said).toEqual([]);
    // Six seconds too loud: the zone, then tiers 1, 2 and 3.
    s.level(95, 360);
    expect(s.said).toEqual([
      "!Too loud",
      "!Alert level 1 of 3",
      "!Alert level 2 of 3",
      "!Alert level 3 of 3",
    ]);
    s.said.length = 0;
    s.level(40, 120);
    expect(s.said).toEqual(["Back to good"]);
  });

  it("says streak milestones and the vocal-rest reminder, and nothing once stopped", () => {
    const s = session();
    s.level(40, 10);
    for (let i = 0; i < 30; i++) s.store.getState().incrementSessionTime();
    expect(s.said).toEqual(["Calm streak 30s"]);
    s.store.setState({ sessionSeconds: 1199, lastMicroRestAt: 0 });
    s.store.getState().incrementSessionTime();
    expect(s.said.at(-1)).toMatch(/^Vocal Rest\. /);
    s.said.length = 0;
    s.store.getState().setActive(false);
    s.level(95, 360);
    expect(s.said).toEqual([]);
  });
});

describe("Announcer", () => {
  function make({ hidden = false, alerts = false } = {}) {
    const c = clock();
    const out: string[] = [];
    const env = {
      ...c,
      hidden,
      alerts,
    };
    const a = new Announcer({
      now: c.now,
      setTimer: c.setTimer,
      clearTimer: c.clearTimer,
      isHidden: () => env.hidden,
      alertsWanted: () => env.alerts,
      write: (t) => out.push(t),
    });
    return { a, c, out, env };
  }

  it("says at most one thing per gap; what comes sooner waits, and only the latest is said", () => {
    const { a, c, out } = make();
    a.say({ text: "one", alert: false });
    c.advance(500);
    a.say({ text: "two", alert: false });
    a.say({ text: "three", alert: false });
    expect(out).toEqual(["one"]);
    c.advance(ANNOUNCE_GAP_MS - 501);
    expect(out).toEqual(["one"]);
    c.advance(1);
    expect(out).toEqual(["one", "three"]);
    // The same words again still change the region.
    c.advance(ANNOUNCE_GAP_MS);
    a.say({ text: "three", alert: false });
    expect(out[2]).not.toBe(out[1]);
    expect(out[2]!.trim()).toBe("three");
  });

  it("says the latest when a waiting announcement's timer runs late, and never the older after it", () => {
    const { a, c, out } = make();
    a.say({ text: "one", alert: false });
    c.advance(1000);
    a.say({ text: "two", alert: false });
    // Its turn has come, but the timer has not run yet when newer news arrives.
    c.late(ANNOUNCE_GAP_MS);
    a.say({ text: "three", alert: false });
    c.advance(0);
    expect(out).toEqual(["one", "three"]);
  });

  it.each([
    // hidden, alerts on, alert?, said?
    [true, false, true, false],
    [true, true, false, false],
    [true, true, true, true],
    [false, false, false, true],
  ])("hidden %s, alerts %s, alert %s: said %s", (hidden, alerts, alert, said) => {
    const { a, out } = make({ hidden, alerts });
    a.say({ text: "x", alert });
    expect(out.length).toBe(said ? 1 : 0);
  });

  it("drops a waiting announcement when the window is hidden before its turn", () => {
    const { a, c, out, env } = make();
    a.say({ text: "one", alert: false });
    a.say({ text: "two", alert: false });
    env.hidden = true;
    c.advance(ANNOUNCE_GAP_MS);
    expect(out).toEqual(["one"]);
  });
});

describe("MeterValue", () => {
  function attrs(el: Element) {
    return [el.getAttribute("aria-valuenow"), el.getAttribute("aria-valuetext")];
  }

  it("writes the level and its zone at most once a second, ending on the latest", () => {
    const c = clock();
    const el = document.createElement("div");
    const m = new MeterValue(el, c);
    m.set(42.4, "GOOD");
    expect(attrs(el)).toEqual(["42", "42, good"]);
    let writes = 0;
    new MutationObserver((r) => (writes += r.length)).observe(el, { attributes: true });
    // A second of frames with changing levels: nothing until the second is over.
    for (let i = 0; i < 59; i++) {
      c.advance(1000 / 60);
      m.set(50 + (i % 40), i % 2 ? "TOO_LOUD" : "LOUD");
    }
    expect(attrs(el)).toEqual(["42", "42, good"]);
    m.set(88, "TOO_LOUD");
    c.advance(METER_VALUE_MS);
    expect(attrs(el)).toEqual(["88", "88, too loud"]);
    expect(c.pending()).toBe(0);
    // An unchanged level writes nothing and waits for nothing.
    m.set(88.2, "TOO_LOUD");
    expect(c.pending()).toBe(0);
    return Promise.resolve().then(() => expect(writes).toBe(2));
  });

  it("reads a lost microphone as unavailable, not as a level of silence, and the level again after", () => {
    const c = clock();
    const el = document.createElement("div");
    const m = new MeterValue(el, c);
    m.set(42, "GOOD");
    c.advance(METER_VALUE_MS);
    m.set(0, "SILENT", "Microphone lost");
    c.advance(METER_VALUE_MS);
    expect(attrs(el)).toEqual(["0", "Microphone lost"]);
    m.set(0, "SILENT");
    c.advance(METER_VALUE_MS);
    expect(attrs(el)).toEqual(["0", "0, silent"]);
  });
});
