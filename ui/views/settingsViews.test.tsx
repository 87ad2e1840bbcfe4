import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { readFileSync } from "node:fs";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import "../i18n";
import { invokeHost } from "../bridge/invokeHost";
import { initialMonitorState, monitorStore } from "../engine/monitorStore";
import { chooseMicrophone } from "../host/settings";
import { MicSelector } from "./MicSelector";
import { MainView } from "./MainView";
import { RootController } from "./rootController";
import { SponsorRotation } from "../sponsors/rotation";
import { PrivacyPanel } from "./PrivacyPanel";
import { SettingsPanel } from "./SettingsPanel";

vi.mock("../bridge/invokeHost", () => ({ invokeHost: vi.fn(() => Promise.resolve(undefined)) }));

interface Device {
  deviceId: string;
  label: string;
  kind?: MediaDeviceKind;
}

/**
 * Media devices under the test's control. Until access is granted the labels are reported
 * empty, as platforms do. With `hold`, each enumeration and access request waits for `release`.
 */
function fakeMediaDevices(devices: Device[], opts: { refuse?: boolean; hold?: boolean } = {}) {
  let granted = false;
  const log: string[] = [];
  const listeners = new Set<() => void>();
  const pending: (() => void)[] = [];
  const tracks: { stopped: boolean }[] = [];
  const later = <T,>(value: () => T): Promise<T> =>
    opts.hold
      ? new Promise<T>((resolve, reject) =>
          pending.push(() => {
            try {
              resolve(value());
            } catch (e) {
              reject(e);
            }
          }),
        )
      : Promise.resolve().then(value);
  const md = {
    enumerateDevices: () => {
      log.push("enumerate");
      return later(() =>
        devices.map((d) => ({
          deviceId: d.deviceId,
          kind: d.kind ?? "audioinput",
          label: granted ? d.label : "",
          groupId: "",
        })),
      );
    },
    getUserMedia: (c: MediaStreamConstraints) => {
      log.push(`getUserMedia ${JSON.stringify(c)}`);
      return later(() => {
        if (opts.refuse) throw new DOMException("denied", "NotAllowedError");
        granted = true;
        const track = {
          stopped: false,
          stop() {
            this.stopped = true;
            log.push("track stopped");
          },
        };
        tracks.push(track);
        return { getTracks: () => [track] } as unknown as MediaStream;
      });
    },
    addEventListener: (_: string, fn: () => void) => listeners.add(fn),
    removeEventListener: (_: string, fn: () => void) => listeners.delete(fn),
  };
  Object.defineProperty(navigator, "mediaDevices", { value: md, configurable: true });
  return {
    log,
    tracks,
    listeners,
    grant: () => (granted = true),
    setDevices: (next: Device[]) => {
      devices = next;
    },
    fireDeviceChange: () => listeners.forEach((fn) => fn()),
    /** Answers the requests waiting now (not the ones these answers lead to). */
    release: async () => {
      const now = pending.splice(0);
      await act(async () => now.forEach((answer) => answer()));
    },
  };
}

const settle = () => act(async () => {});
const options = () => [...document.querySelectorAll("option")].map((o) => [o.value, o.textContent]);
const select = () => document.querySelector("select") as HTMLSelectElement | null;

const TWO = [
  { deviceId: "mic-a", label: "Desk microphone" },
  { deviceId: "mic-b", label: "Headset" },
];

afterEach(() => {
  cleanup();
  Reflect.deleteProperty(navigator, "mediaDevices");
});

beforeEach(() => {
  monitorStore.setState(initialMonitorState());
  vi.mocked(invokeHost).mockClear();
});

describe("MicSelector filling", () => {
  it("with names already granted, lists the audio inputs in order without asking for access", async () => {
    const md = fakeMediaDevices([
      TWO[0]!,
      { deviceId: "spk", label: "Speakers", kind: "audiooutput" },
      TWO[1]!,
    ]);
    md.grant();
    render(<MicSelector selectedId="mic-b" onChoose={() => {}} />);
    await settle();
    expect(md.log).toEqual(["enumerate"]);
    expect(options()).toEqual([
      ["mic-a", "Desk microphone"],
      ["mic-b", "Headset"],
    ]);
    expect(screen.getByText("Mic:")).toBeTruthy();
    expect(select()!.value).toBe("mic-b");
  });

  it("without names, asks for audio once, stops that stream at once, and lists again", async () => {
    const md = fakeMediaDevices(TWO);
    render(<MicSelector selectedId="default" onChoose={() => {}} />);
    await settle();
    expect(md.log).toEqual([
      "enumerate",
      'getUserMedia {"audio":true}',
      "track stopped",
      "enumerate",
    ]);
    expect(options().map((o) => o[1])).toEqual(["Desk microphone", "Headset"]);
  });

  it("numbers inputs whose names stay unreported, by position among the audio inputs", async () => {
    const md = fakeMediaDevices([
      { deviceId: "spk", label: "", kind: "audiooutput" },
      { deviceId: "x", label: "" },
      { deviceId: "y", label: "USB" },
      { deviceId: "z", label: "" },
    ]);
    md.grant();
    render(<MicSelector selectedId="default" onChoose={() => {}} />);
    await settle();
    expect(options()).toEqual([
      ["x", "Microphone 1"],
      ["y", "USB"],
      ["z", "Microphone 3"],
    ]);
  });

  it.each([
    ["no input", [], {}],
    ["a single input", [TWO[0]!], {}],
    ["access refused", TWO, { refuse: true }],
  ])("shows nothing with %s", async (_name, devices, opts) => {
    fakeMediaDevices(devices, opts);
    const { container } = render(<MicSelector selectedId="default" onChoose={() => {}} />);
    await settle();
    expect(container.innerHTML).toBe("");
  });

  it.each([
    ["two inputs", TWO, ["mic-a", "mic-b"]],
    ["a single input", [TWO[0]!], []],
  ])(
    "with %s, a missing saved device shows as unavailable and every input present can be chosen",
    async (_name, devices, afterChoice) => {
      fakeMediaDevices(devices).grant();
      monitorStore.getState().setSelectedMic("unplugged");
      render(<MicSelector selectedId="unplugged" onChoose={chooseMicrophone} />);
      await settle();
      expect(options()[0]).toEqual(["unplugged", "Unavailable microphone"]);
      expect(select()!.value).toBe("unplugged");
      expect(monitorStore.getState().selectedMic).toBe("unplugged");
      expect(invokeHost).not.toHaveBeenCalled();
      fireEvent.change(select()!, { target: { value: "mic-a" } });
      expect(monitorStore.getState().selectedMic).toBe("mic-a");
      expect(invokeHost).toHaveBeenCalledOnce();
      // Once a present device is chosen, the unavailable entry goes, and one input is no choice.
      cleanup();
      render(<MicSelector selectedId="mic-a" onChoose={chooseMicrophone} />);
      await settle();
      expect(options().map((o) => o[0])).toEqual(afterChoice);
    },
  );

  it("is disabled when asked to be", async () => {
    fakeMediaDevices(TWO).grant();
    render(<MicSelector selectedId="mic-a" onChoose={() => {}} disabled />);
    await settle();
    expect(select()!.disabled).toBe(true);
  });

  it("follows devices plugged in and out without asking for access again", async () => {
    const md = fakeMediaDevices([TWO[0]!]);
    const { container } = render(<MicSelector selectedId="default" onChoose={() => {}} />);
    await settle();
    expect(container.innerHTML).toBe("");
    const asked = md.log.filter((l) => l.startsWith("getUserMedia")).length;

    md.setDevices(TWO);
    md.fireDeviceChange();
    await settle();
    expect(options().map((o) => o[0])).toEqual(["mic-a", "mic-b"]);

    md.setDevices([TWO[1]!]);
    md.fireDeviceChange();
    await settle();
    expect(container.innerHTML).toBe("");
    expect(md.log.filter((l) => l.startsWith("getUserMedia")).length).toBe(asked);
  });

  it("drops answers that arrive after it has gone, still giving the microphone back", async () => {
    const md = fakeMediaDevices(TWO, { hold: true });
    const errors = vi.spyOn(console, "error");
    const { unmount } = render(<MicSelector selectedId="default" onChoose={() => {}} />);
    await md.release(); // first listing, without names
    expect(md.log).toEqual(["enumerate", 'getUserMedia {"audio":true}']);
    unmount();
    expect(md.listeners.size).toBe(0);
    await md.release(); // the access answer arrives for nobody
    expect(md.tracks.map((t) => t.stopped)).toEqual([true]);
    expect(md.log.filter((l) => l === "enumerate").length).toBe(1);
    expect(errors).not.toHaveBeenCalled();

    // A device change answered after removal is dropped as well.
    md.grant();
    const again = render(<MicSelector selectedId="default" onChoose={() => {}} />);
    await md.release();
    const fire = [...md.listeners][0]!;
    again.unmount();
    fire();
    await md.release();
    expect(errors).not.toHaveBeenCalled();
  });
});

describe("choosing a microphone", () => {
  it("in the main window saves the choice with the other four settings", async () => {
    fakeMediaDevices(TWO).grant();
    monitorStore.setState({ threshold: 55, soundAlerts: true, miniPosition: "top-left" });
    render(<MicSelector selectedId="default" onChoose={chooseMicrophone} />);
    await settle();
    fireEvent.change(select()!, { target: { value: "mic-b" } });
    expect(monitorStore.getState().selectedMic).toBe("mic-b");
    expect(invokeHost).toHaveBeenCalledTimes(1);
    expect(invokeHost).toHaveBeenCalledWith("save_config", {
      config: {
        threshold: 55,
        selected_mic: "mic-b",
        mini_mode_default: false,
        sound_alerts: true,
        mini_position: "top-left",
      },
    });
  });
});

const savedConfigs = () =>
  vi.mocked(invokeHost).mock.calls.map((c) => (c[1] as { config: unknown }).config);

describe("SettingsPanel", () => {
  it("sound alerts: each press flips the flag and saves all five settings", () => {
    monitorStore.setState({ threshold: 62, selectedMic: "mic-a", isMiniMode: false });
    render(<SettingsPanel onClose={() => {}} />);
    const toggle = screen.getByText("OFF");
    fireEvent.click(toggle);
    expect(toggle.textContent).toBe("ON");
    expect(toggle.className).toContain("panel__toggle--on");
    fireEvent.click(toggle);
    expect(toggle.textContent).toBe("OFF");
    expect(monitorStore.getState().soundAlerts).toBe(false);
    const base = {
      threshold: 62,
      selected_mic: "mic-a",
      mini_mode_default: false,
      mini_position: "top-right",
    };
    expect(savedConfigs()).toEqual([
      { ...base, sound_alerts: true },
      { ...base, sound_alerts: false },
    ]);
  });

  it("bar corner alternates Top Right and Top Left, saving each", () => {
    monitorStore.setState({ isMiniMode: true });
    render(<SettingsPanel onClose={() => {}} />);
    const corner = screen.getByText("Top Right");
    const seen: (string | null)[] = [];
    for (let i = 0; i < 3; i++) {
      fireEvent.click(corner);
      seen.push(corner.textContent);
    }
    expect(seen).toEqual(["Top Left", "Top Right", "Top Left"]);
    expect(savedConfigs().map((c) => (c as { mini_position: string }).mini_position)).toEqual([
      "top-left",
      "top-right",
      "top-left",
    ]);
    expect(
      savedConfigs().every((c) => (c as { mini_mode_default: boolean }).mini_mode_default),
    ).toBe(true);
  });

  it("a click on a row's text presses its button", () => {
    render(<SettingsPanel onClose={() => {}} />);
    fireEvent.click(screen.getByText("Sound alerts"));
    expect(monitorStore.getState().soundAlerts).toBe(true);
    expect(invokeHost).toHaveBeenCalledTimes(1);
  });

  it("shows the version the build was given", () => {
    render(<SettingsPanel onClose={() => {}} />);
    // Tests run from the page's folder; the program's version file lies beside it.
    const version = readFileSync("../VERSION", "utf8").trim();
    expect(screen.getByTestId("app-version").textContent).toBe(version);
  });
});

describe("PrivacyPanel", () => {
  it("shows the five sections in order", () => {
    render(<PrivacyPanel onClose={() => {}} />);
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Privacy Policy");
    expect([...document.querySelectorAll("h3")].map((h) => h.textContent)).toEqual([
      "Audio Processing",
      "Data Storage",
      "Network Access",
      "Sponsors & Affiliate Links",
      "Your Rights",
    ]);
    const paragraphs = [...document.querySelectorAll(".panel__section p")];
    expect(paragraphs).toHaveLength(5);
    expect(paragraphs[0]!.textContent).toMatch(/^Tonvela processes your microphone audio/);
    expect(paragraphs[4]!.textContent).toMatch(/do not collect, share, or sell/);
  });
});

describe("overlay closing", () => {
  it.each([
    ["Settings", "Sound Alerts", "Close"],
    ["Privacy", "Data Storage", "Close"],
  ])(
    "%s: the card's own clicks keep it, its close button and the dimmed area close it",
    (link, inside, closeButton) => {
      const rotation = new SponsorRotation(() => new Promise(() => {}));
      render(
        <MainView controller={new RootController({ micError: () => "" })} rotation={rotation} />,
      );
      const open = () => fireEvent.click(screen.getByRole("button", { name: link }));
      const shown = () => document.querySelector(".overlay") !== null;

      open();
      expect(shown()).toBe(true);
      fireEvent.click(screen.getByText(inside));
      fireEvent.click(document.querySelector(".overlay-card")!);
      expect(shown()).toBe(true);
      // Pressed in the card and released on the dimmed area: the click lands on the layer.
      fireEvent.mouseDown(screen.getByText(inside));
      fireEvent.click(document.querySelector(".overlay")!);
      expect(shown()).toBe(true);

      fireEvent.click(screen.getByRole("button", { name: closeButton }));
      expect(shown()).toBe(false);

      open();
      fireEvent.mouseDown(document.querySelector(".overlay")!);
      fireEvent.click(document.querySelector(".overlay")!);
      expect(shown()).toBe(false);
    },
  );
});
