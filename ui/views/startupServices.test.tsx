import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import "../i18n";
import { invokeHost } from "../bridge/invokeHost";
import { initialMonitorState, monitorStore } from "../engine/monitorStore";
import { AppRoot } from "./AppRoot";
import { UpdateBanner } from "./UpdateBanner";

vi.mock("../bridge/invokeHost", () => ({
  invokeHost: vi.fn(() => Promise.resolve(undefined)),
  hostAvailable: () => true,
}));

/** The host's answers by command: a value, or { error } to refuse. */
function answer(table: Record<string, unknown>) {
  vi.mocked(invokeHost).mockImplementation(async (cmd: string) => {
    const a = table[cmd];
    if (a && typeof a === "object" && "error" in a) throw (a as { error: string }).error;
    return a;
  });
}

const sent = (cmd: string) =>
  vi
    .mocked(invokeHost)
    .mock.calls.filter(([c]) => c === cmd)
    .map(([, args]) => args);

const banner = () => screen.queryByText(/^Update v/);

beforeEach(() => {
  localStorage.clear();
  monitorStore.setState({ ...initialMonitorState(), isCalibrated: true });
  vi.mocked(invokeHost).mockReset();
});

afterEach(cleanup);

describe("the update banner", () => {
  it("shows an offered version; a failed install leaves it; it waits out mini mode; × hides it", async () => {
    answer({
      "updater.check": { available: true, currentVersion: "1.0.4", version: "1.1.0" },
      "updater.download_and_install": { error: "signature does not match" },
    });
    const { unmount } = render(<AppRoot />);
    await waitFor(() => expect(banner()?.textContent).toBe("Update v1.1.0 available"));

    fireEvent.click(screen.getByRole("button", { name: "Update" }));
    await waitFor(() => expect(sent("updater.download_and_install")).toHaveLength(1));
    await act(async () => {});
    expect(sent("updater.check")).toHaveLength(2);
    expect(sent("process.relaunch")).toEqual([]);
    expect(banner()).not.toBeNull();
    expect(screen.queryByRole("alert")).toBeNull();

    act(() => monitorStore.setState({ isMiniMode: true }));
    expect([banner(), screen.queryByTestId("mini-bar")]).toEqual([null, expect.anything()]);
    act(() => monitorStore.setState({ isMiniMode: false }));
    expect(banner()).not.toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "Dismiss the update" }));
    expect(banner()).toBeNull();

    // A fresh root (as the crash screen's Try Again mounts) checks again, and the page has not
    // been loaded again: the banner stays hidden.
    unmount();
    render(<AppRoot />);
    await waitFor(() => expect(sent("updater.check")).toHaveLength(3));
    await act(async () => {});
    expect(banner()).toBeNull();
  });

  it("no update, or a shell without the updater: no banner once the check has answered", async () => {
    for (const check of [null, { error: "updater.check is not available in this build" }]) {
      answer({ "updater.check": check });
      const { unmount } = render(<AppRoot />);
      await waitFor(() => expect(sent("updater.check")).toHaveLength(1));
      await act(async () => {});
      expect(banner()).toBeNull();
      unmount();
      vi.mocked(invokeHost).mockReset();
    }
  });

  it("its version follows the letter v directly", () => {
    render(<UpdateBanner version="2.0.0-rc.1" onDismiss={() => {}} onInstall={async () => {}} />);
    expect(banner()?.textContent).toBe("Update v2.0.0-rc.1 available");
  });
});

describe("global shortcuts in the page", () => {
  const press = (shortcut: string) =>
    act(() => window.__tonvelaHostEvent?.({ type: "shortcut", shortcut, state: "Pressed" }));

  it("the mini shortcut switches to the bar and back; unmounting releases the combinations", async () => {
    answer({});
    const { unmount } = render(<AppRoot />);
    await waitFor(() => expect(sent("shortcut.register")).toHaveLength(2));
    expect(sent("shortcut.register")).toEqual([
      { shortcut: "CommandOrControl+Shift+V" },
      { shortcut: "CommandOrControl+Shift+M" },
    ]);

    press("CommandOrControl+Shift+M");
    expect(screen.queryByTestId("mini-bar")).not.toBeNull();
    press("CommandOrControl+Shift+M");
    expect(screen.queryByTestId("mini-bar")).toBeNull();
    expect(sent("set_mini_mode")).toEqual([
      { active: true, position: "top-right" },
      { active: false, position: "top-right" },
    ]);

    unmount();
    await waitFor(() => expect(sent("shortcut.unregister_all")).toHaveLength(1));
    press("CommandOrControl+Shift+M");
    expect(monitorStore.getState().isMiniMode).toBe(false);
  });

  it("a combination kept after its root went away drives the root mounted after it", async () => {
    // Another program holds the mini combination, so the toggle stays registered for the run
    // and the next root's request for it is refused.
    const held = new Set(["CommandOrControl+Shift+M"]);
    vi.mocked(invokeHost).mockImplementation(async (cmd: string, args?: unknown) => {
      if (cmd !== "shortcut.register") return undefined;
      const { shortcut } = args as { shortcut: string };
      if (held.has(shortcut)) throw `${shortcut} is already registered`;
      held.add(shortcut);
      return undefined;
    });
    const first = render(<AppRoot />);
    await waitFor(() => expect(sent("shortcut.register")).toHaveLength(2));
    first.unmount();
    render(<AppRoot />);
    await waitFor(() => expect(sent("shortcut.register")).toHaveLength(3));

    press("CommandOrControl+Shift+V");
    expect(screen.queryByTestId("warmup")).not.toBeNull();
  });
});
