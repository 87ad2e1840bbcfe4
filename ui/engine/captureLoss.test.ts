import { describe, expect, it } from "vitest";
import { AudioMonitor, type MonitorAudioContext } from "./audioMonitor";
import { captureConstraints } from "./capture";
import { DIGITAL_SILENCE_LOSS_MS } from "./captureLoss";
import { fakePage } from "../testing/fakePage";
import { createMonitorStore } from "./monitorStore";

/** `dead`: the capture's sound server went away; it delivers digital silence from then on. */
type Track = EventTarget & { deviceId: string; label: string; stopped: boolean; dead: boolean };
type FakeSource = { track: Track; to: unknown[] };

/**
 * A monitor on a fake clock whose microphone can be taken away in each of the ways a platform
 * shows it: the track ends or mutes, the device leaves the device list, or the capture falls to
 * digital silence. Display frames come every 20 ms while `advance` runs.
 */
function rig({ device = "default" } = {}) {
  const page = fakePage();
  let byte = 0;
  /** The devices present, by id and label. */
  const present = new Map([["mic-1", "Desk mic"]]);
  /** The device a default request opens. */
  let defaultDevice = "mic-1";
  /** Requests fail as for a device that is still missing. */
  let refuse = false;
  let rendering = true;
  let serverUp = true;
  const sources: FakeSource[] = [];
  const tracks: Track[] = [];
  const requests: { at: number; constraints: MediaStreamConstraints }[] = [];
  const tones: string[] = [];
  const devices = new EventTarget();

  const store = createMonitorStore({
    now: () => 1_700_000_000_000 + page.now(),
    playAlertOn: () => tones.push("on"),
    playAlertOff: () => tones.push("off"),
    playMilestoneChime: (i) => tones.push(`chime${i}`),
  });

  const monitor = new AudioMonitor({
    store,
    ...page.deps,
    mediaDevices: {
      enumerateDevices: async () =>
        [...present].map(
          ([deviceId, label]) => ({ deviceId, label, kind: "audioinput" }) as MediaDeviceInfo,
        ),
      addEventListener: (type, fn) => devices.addEventListener(type, fn),
      removeEventListener: (type, fn) => devices.removeEventListener(type, fn),
    },
    getUserMedia: async (constraints) => {
      requests.push({ at: page.now(), constraints });
      const wanted = (constraints.audio as MediaTrackConstraints).deviceId as
        { exact: string } | undefined;
      const id = wanted?.exact ?? defaultDevice;
      if (refuse || !present.has(id)) throw new DOMException("no such device", "NotFoundError");
      const track: Track = Object.assign(new EventTarget(), {
        deviceId: id,
        label: present.get(id)!,
        stopped: false,
        dead: !serverUp,
        getSettings: () => ({ deviceId: id }),
        stop: () => (track.stopped = true),
      });
      tracks.push(track);
      return { getTracks: () => [track], getAudioTracks: () => [track] } as unknown as MediaStream;
    },
    createAudioContext: (): MonitorAudioContext =>
      ({
        sampleRate: 48000,
        get state() {
          return rendering ? "running" : "suspended";
        },
        resume: async () => void (rendering = true),
        suspend: async () => void (rendering = false),
        close: async () => {},
        createAnalyser: () => {
          // It hears the sound when a live capture feeds it; a suspended context analyses nothing.
          // Like a real analyser it smooths: a sound gone fades over a few frames.
          let shown = 0;
          const analyser = {
            frequencyBinCount: 128,
            getByteFrequencyData: (buf: Uint8Array) => {
              const fed = sources.some((src) => src.to.includes(analyser) && !src.track.dead);
              const now = rendering && fed ? byte : 0;
              shown = Math.max(now, Math.floor(shown * 0.65));
              buf.fill(shown);
            },
          };
          return analyser as unknown as AnalyserNode;
        },
        createMediaStreamSource: (stream: MediaStream) => {
          const src: FakeSource = { track: stream.getAudioTracks()[0] as unknown as Track, to: [] };
          sources.push(src);
          return {
            connect: (node: unknown) => src.to.push(node),
            disconnect: () => void (src.to.length = 0),
          } as unknown as MediaStreamAudioSourceNode;
        },
      }) as unknown as MonitorAudioContext,
  });

  /** Lets pending promises (device lists, capture requests) settle. */
  const settle = async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  };
  const advance = async (ms: number) => {
    const end = page.now() + ms;
    while (page.now() < end) {
      page.runUntil(Math.min(end, page.now() + 20));
      page.displayFrame();
      await settle();
    }
  };

  return {
    monitor,
    store,
    s: () => store.getState(),
    tracks,
    requests,
    tones,
    present,
    now: page.now,
    advance,
    settle,
    /** Flat spectrum: byte 0 is digital silence, 102 reads level 40, 186 level 73. */
    setByte: (b: number) => {
      byte = b;
    },
    /** The sound server goes (every capture falls silent, new ones too) or comes back. */
    setServer: (up: boolean) => {
      serverUp = up;
      if (!up) for (const t of tracks) t.dead = true;
    },
    refuseOpens: (on: boolean) => {
      refuse = on;
    },
    setDefault: (id: string) => {
      defaultDevice = id;
    },
    deviceChange: () => devices.dispatchEvent(new Event("devicechange")),
    start: async () => {
      await monitor.start(device);
      byte = 102;
      await advance(2000);
    },
  };
}

type Rig = ReturnType<typeof rig>;

// Every way the platform shows a capture gone, each as the test makes it happen; the device
// stays unavailable until the test brings it back.
const LOSSES: [string, (r: Rig) => void | Promise<void>][] = [
  [
    "the track ends",
    (r) => void (r.refuseOpens(true), r.tracks.at(-1)!.dispatchEvent(new Event("ended"))),
  ],
  [
    "the track is muted",
    (r) => void (r.refuseOpens(true), r.tracks.at(-1)!.dispatchEvent(new Event("mute"))),
  ],
  // Unplugged: the platform moves the stream elsewhere and fires nothing; the list shows it.
  ["the device leaves the device list", (r) => void r.present.delete("mic-1")],
  // The sound server gone: the capture carries exact zeros from then on.
  ["the capture falls to digital silence", (r) => r.setServer(false)],
];

describe("a microphone lost while monitoring", () => {
  it.each(LOSSES)(
    "%s: noticed within 2 s; the clocks, counts and alerts stand still",
    async (_n, lose) => {
      const r = rig();
      r.s().setSoundAlerts(true);
      await r.start();
      // A too-loud episode is running when the microphone goes.
      r.setByte(186);
      await r.advance(1000);
      const before = r.s();
      expect(before).toMatchObject({ alertTier: 1, tooLoudCount: 1, micLost: false });
      expect(r.tones).toEqual(["on"]);
      const at = r.now();
      await lose(r);
      await r.advance(2000);
      const lost = r.s();
      expect(lost.micLost).toBe(true);
      // (Digital silence brings the level down before it counts as a loss, which may end the
      // episode as any quiet moment does.)
      const tonesAtLoss = [...r.tones];
      // Nothing counted after the loss was seen: at most the seconds before it.
      expect(lost.sessionSeconds).toBeLessThanOrEqual(before.sessionSeconds + 2);
      const frozen = { ...lost };
      await r.advance(30_000);
      expect(r.now() - at).toBeGreaterThan(30_000);
      const s = r.s();
      for (const key of [
        "sessionSeconds",
        "zoneTime",
        "streakSeconds",
        "level",
        "zone",
        "history",
        "alertTier",
        "effectiveTier",
        "tooLoudCount",
      ] as const) {
        expect(s[key], key).toEqual(frozen[key]);
      }
      // No alert figure and no chime while lost.
      expect(r.tones).toEqual(tonesAtLoss);
    },
  );

  it("notices the loss while paused too, and a device back meanwhile waits paused", async () => {
    const r = rig();
    await r.start();
    r.monitor.pause();
    r.present.delete("mic-1");
    await r.advance(1500);
    expect(r.s()).toMatchObject({ micLost: true, isPaused: true });
    const counted = r.s().sessionSeconds;
    r.present.set("mic-1", "Desk mic");
    await r.advance(3000);
    expect(r.s()).toMatchObject({ micLost: false, isPaused: true, level: 0 });
    expect(r.s().sessionSeconds).toBe(counted);
    r.monitor.resume();
    await r.advance(1500);
    expect(r.s().sessionSeconds).toBe(counted + 1);
    expect(r.s().level).toBeGreaterThan(0);
  });

  it("a live microphone's silence is no loss: quiet noise, and silence before any sound", async () => {
    const r = rig();
    await r.monitor.start("default");
    // The first frames of a capture read zeros before the device delivers.
    await r.advance(3000);
    expect(r.s().micLost).toBe(false);
    r.setByte(102);
    await r.advance(500);
    // A quiet room through a live microphone: its noise floor never reads exact zeros.
    r.setByte(1);
    await r.advance(5000);
    expect(r.s().micLost).toBe(false);
    expect(r.s().sessionSeconds).toBe(8);
    // Exact zeros for a moment shorter than the bound: a glitch, not a loss.
    r.setByte(0);
    await r.advance(DIGITAL_SILENCE_LOSS_MS - 100);
    r.setByte(1);
    await r.advance(1000);
    expect(r.s().micLost).toBe(false);
  });
});

describe("coming back", () => {
  it("reopens the same device 1, 2, then every 3 s after the loss, and at once on a device change", async () => {
    const r = rig({ device: "mic-1" });
    await r.start();
    r.present.delete("mic-1");
    await r.advance(1500);
    expect(r.s().micLost).toBe(true);
    const lostAt = r.requests.length;
    await r.advance(12_000);
    const tries = r.requests.slice(lostAt);
    const gaps = tries.slice(1).map((t, i) => t.at - tries[i]!.at);
    expect(gaps.slice(0, 4)).toEqual([2000, 3000, 3000, 3000]);
    // Only the chosen device is asked for, never another one.
    for (const t of tries) expect(t.constraints).toEqual(captureConstraints("mic-1"));

    // The device back: the platform says so, and it is opened at once.
    const asked = r.requests.length;
    r.present.set("mic-1", "Desk mic");
    r.deviceChange();
    await r.settle();
    expect(r.requests.length).toBe(asked + 1);
  });

  it("resumes the same session once the reopened device delivers, and the alert timing went on from where it stood", async () => {
    const r = rig();
    await r.start();
    r.setByte(186);
    await r.advance(1000);
    const since = r.s().tooLoudSince;
    r.setServer(false);
    await r.advance(1500);
    expect(r.s().micLost).toBe(true);
    const frozen = r.s().sessionSeconds;
    // Reopened while still away: digital silence, so still lost.
    await r.advance(4000);
    expect(r.s().micLost).toBe(true);
    const away = r.now();
    r.setServer(true); // back, and the user still too loud
    await r.advance(3000);
    expect(r.s()).toMatchObject({ micLost: false, micInUse: "" });
    const s = r.s();
    expect(s.sessionSeconds).toBeGreaterThan(frozen);
    expect(s.sessionSeconds).toBeLessThanOrEqual(frozen + 3);
    // The episode's age excludes the time away: it is as old as its live frames.
    const lostFor = away - (since - 1_700_000_000_000);
    expect(s.tooLoudSince).toBeGreaterThan(since + lostFor - 5000);
    // The dead captures were given back; one live capture is held, opened after the return.
    expect(r.tracks.filter((t) => !t.stopped)).toEqual([r.tracks.at(-1)]);
    expect(r.tracks.at(-1)!.dead).toBe(false);
  });

  it("a sound server that goes again after its return is noticed again, and only a live capture brings the level back", async () => {
    const r = rig();
    await r.start();
    for (let round = 0; round < 2; round++) {
      r.setServer(false);
      await r.advance(2000);
      expect(r.s().micLost, `round ${round}`).toBe(true);
      await r.advance(10_000);
      expect(r.s().micLost, `round ${round}`).toBe(true);
      r.setServer(true);
      await r.advance(4000);
      expect(r.s().micLost, `round ${round}`).toBe(false);
      expect(r.s().level).toBeGreaterThan(0);
    }
  });

  it("a microphone behind a noise gate: its first silence reads as lost until its next word, never again", async () => {
    const r = rig();
    await r.start();
    r.setByte(0); // the gate closes: digital silence from a live capture
    await r.advance(2500);
    expect(r.s().micLost).toBe(true);
    const frozen = r.s().sessionSeconds;
    r.setByte(102); // the next word comes through the capture it had
    await r.advance(100);
    expect(r.s().micLost).toBe(false);
    expect(r.tracks[0]!.stopped).toBe(false);
    expect(r.tracks.slice(1).every((t) => t.stopped)).toBe(true);
    r.setByte(0);
    await r.advance(10_000);
    expect(r.s().micLost).toBe(false);
    expect(r.s().sessionSeconds).toBe(frozen + 10);
  });

  it.each([
    [
      "the default input follows to another device and names it",
      "default",
      false,
      "USB headset",
      ["mic-1", "mic-2"],
    ],
    ["an exact choice never takes another device", "mic-1", true, "", ["mic-1"]],
  ])("%s", async (_n, device, micLost, micInUse, opened) => {
    const r = rig({ device });
    r.present.set("mic-2", "USB headset");
    await r.start();
    r.present.delete("mic-1");
    r.setDefault("mic-2");
    await r.advance(10_000);
    expect(r.s()).toMatchObject({ micLost, micInUse });
    expect(r.tracks.map((t) => t.deviceId)).toEqual(opened);
  });

  it("Stop while lost ends the session as usual and stops trying", async () => {
    const r = rig();
    await r.start();
    r.present.delete("mic-1");
    await r.advance(1500);
    await r.advance(5000);
    const counted = r.s().sessionSeconds;
    expect(r.s().micLost).toBe(true);
    r.monitor.stop();
    expect(r.s()).toMatchObject({ isActive: false, micLost: false, sessionSeconds: counted });
    const asked = r.requests.length;
    await r.advance(20_000);
    expect(r.requests.length).toBe(asked);
    expect(r.tracks.every((t) => t.stopped)).toBe(true);
  });
});
