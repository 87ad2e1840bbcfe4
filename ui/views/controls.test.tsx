import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import "../i18n";
import { invokeHost } from "../bridge/invokeHost";
import { initialMonitorState, monitorStore } from "../engine/monitorStore";
import { StatsStrip } from "./StatsStrip";
import { ThresholdSlider } from "./ThresholdSlider";

vi.mock("../bridge/invokeHost", () => ({ invokeHost: vi.fn(() => Promise.resolve(undefined)) }));

afterEach(cleanup);

beforeEach(() => {
  monitorStore.setState(initialMonitorState());
  vi.mocked(invokeHost).mockClear();
});

describe("ThresholdSlider", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    // The page holds one pending save across sliders: let it go out now rather than on a later
    // test's clock.
    vi.runOnlyPendingTimers();
    vi.useRealTimers();
  });

  const slider = () => screen.getByRole("slider") as HTMLInputElement;

  it("updates the store on every step and saves once, 500 ms after a drag ends", () => {
    monitorStore.setState({ selectedMic: "usb-1", soundAlerts: true, miniPosition: "top-left" });
    render(<ThresholdSlider />);
    expect(screen.getByText("Limit: 70")).toBeTruthy();
    const seen: number[] = [];
    // 70 → 40 over about two seconds.
    for (let v = 69; v >= 40; v--) {
      fireEvent.change(slider(), { target: { value: String(v) } });
      seen.push(monitorStore.getState().threshold);
      act(() => vi.advanceTimersByTime(66));
    }
    expect(seen).toEqual(Array.from({ length: 30 }, (_, i) => 69 - i));
    expect(screen.getByText("Limit: 40")).toBeTruthy();
    expect(invokeHost).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(500 - 66 - 1));
    expect(invokeHost).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(invokeHost).toHaveBeenCalledTimes(1);
    expect(invokeHost).toHaveBeenCalledWith("save_config", {
      config: {
        threshold: 40,
        selected_mic: "usb-1",
        mini_mode_default: false,
        sound_alerts: true,
        mini_position: "top-left",
      },
    });
    act(() => vi.advanceTimersByTime(5000));
    expect(invokeHost).toHaveBeenCalledTimes(1);
  });

  it("still saves after leaving the screen, with the store values of that moment", () => {
    const { unmount } = render(<ThresholdSlider />);
    fireEvent.change(slider(), { target: { value: "0" } });
    expect(monitorStore.getState().threshold).toBe(0);
    unmount();
    monitorStore.getState().setMiniMode(true);
    act(() => vi.advanceTimersByTime(500));
    expect(invokeHost).toHaveBeenCalledTimes(1);
    expect(vi.mocked(invokeHost).mock.calls[0]![1]).toMatchObject({
      config: { threshold: 0, mini_mode_default: true },
    });
  });

  it("ignores a failing save", async () => {
    vi.mocked(invokeHost).mockRejectedValueOnce(new Error("disk full"));
    render(<ThresholdSlider />);
    fireEvent.change(slider(), { target: { value: "55" } });
    await act(async () => vi.advanceTimersByTime(500));
    expect(monitorStore.getState().threshold).toBe(55);
  });
});

describe("StatsStrip", () => {
  const cell = (i: number) => {
    const c = document.querySelectorAll(".stats-strip__cell")[i]!;
    const value = c.querySelector(".stats-strip__value")!;
    return {
      value: value.textContent,
      tone: value.className.replace(/.*--/, ""),
      label: c.querySelector(".stats-strip__label")!.textContent,
    };
  };

  it("shows the session's time, peak and too-loud count", () => {
    monitorStore.setState({ sessionSeconds: 6000, peakLevel: 87, tooLoudCount: 3 });
    render(<StatsStrip />);
    expect(cell(0)).toEqual({ value: "100:00", tone: "primary", label: "Session" });
    expect(cell(1)).toEqual({ value: "87", tone: "primary", label: "Peak" });
    expect(cell(2)).toEqual({ value: "3", tone: "too-loud", label: "Too Loud" });
  });

  it.each([
    [0, 0, { value: "00:00", tone: "muted", label: "Best Streak" }],
    [45, 45, { value: "00:45", tone: "good", label: "Streak" }],
    [75, 60, { value: "01:15", tone: "good", label: "Streak" }],
    [10, 45, { value: "00:45", tone: "muted", label: "Best Streak" }],
    [0, 45, { value: "00:45", tone: "muted", label: "Best Streak" }],
  ])("streak %i, best %i", (streakSeconds, bestStreak, expected) => {
    monitorStore.setState({ streakSeconds, bestStreak });
    render(<StatsStrip />);
    expect(cell(3)).toEqual(expected);
  });

  it("dims the fourth cell as soon as the best streak breaks", () => {
    monitorStore.setState({ streakSeconds: 30, bestStreak: 30 });
    render(<StatsStrip />);
    expect(cell(3).tone).toBe("good");
    act(() => monitorStore.setState({ streakSeconds: 0 }));
    expect(cell(3)).toEqual({ value: "00:30", tone: "muted", label: "Best Streak" });
  });
});
