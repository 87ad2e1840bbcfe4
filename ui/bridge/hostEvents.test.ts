import { describe, expect, it, vi } from "vitest";
import { HOST_EVENT_ENTRY, HOST_EVENT_NAME, onHostEvent } from "./hostEvents";

describe("the host event entry", () => {
  it("hands each event to the listeners of its type only, past a failing one; drops non-events", () => {
    const failing = vi.fn(() => {
      throw new Error("view gone");
    });
    const heard = vi.fn();
    const other = vi.fn();
    const stops = [
      onHostEvent("shortcut", failing),
      onHostEvent("shortcut", heard),
      onHostEvent("updater", other),
    ];
    const entry = (e: unknown) =>
      (window as unknown as Record<string, (e: unknown) => void>)[HOST_EVENT_ENTRY]!(e);
    for (const e of [null, 7, "shortcut", ["shortcut"], { shortcut: "F9" }, { type: 5 }]) entry(e);
    expect(() => entry({ type: "shortcut", shortcut: "F9", state: "Pressed" })).not.toThrow();
    // The same event as a DOM event on the window.
    const detail = { type: "shortcut", shortcut: "F10", state: "Pressed" };
    window.dispatchEvent(new CustomEvent(HOST_EVENT_NAME, { detail }));
    expect(heard.mock.calls).toEqual([
      [{ type: "shortcut", shortcut: "F9", state: "Pressed" }],
      [{ type: "shortcut", shortcut: "F10", state: "Pressed" }],
    ]);
    expect([failing.mock.calls.length, other.mock.calls.length]).toEqual([2, 0]);

    for (const stop of stops) stop();
    entry({ type: "shortcut", shortcut: "F9", state: "Pressed" });
    window.dispatchEvent(new CustomEvent(HOST_EVENT_NAME, { detail }));
    expect(heard).toHaveBeenCalledTimes(2);
  });
});
