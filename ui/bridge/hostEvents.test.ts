import { describe, expect, it, vi } from "vitest";
import { onHostEvent } from "./hostEvents";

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
    const entry = window.__tonvelaHostEvent!;
    for (const e of [null, 7, "shortcut", ["shortcut"], { shortcut: "F9" }, { type: 5 }]) entry(e);
    expect(() => entry({ type: "shortcut", shortcut: "F9", state: "Pressed" })).not.toThrow();
    expect(heard.mock.calls).toEqual([[{ type: "shortcut", shortcut: "F9", state: "Pressed" }]]);
    expect([failing.mock.calls.length, other.mock.calls.length]).toEqual([1, 0]);

    for (const stop of stops) stop();
    entry({ type: "shortcut", shortcut: "F9", state: "Pressed" });
    expect(heard).toHaveBeenCalledTimes(1);
  });
});
