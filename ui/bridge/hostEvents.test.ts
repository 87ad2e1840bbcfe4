import { describe, expect, it, vi } from "vitest";
import { onHostEvent } from "./hostEvents";

// What the host's script runs in the page for a press.
function hostSends(detail: unknown) {
  window.dispatchEvent(new CustomEvent("tonvela-host-event", { detail }));
}

describe("onHostEvent", () => {
  it("hands over each event the host sends until it is stopped", () => {
    const listener = vi.fn();
    const stop = onHostEvent(listener);
    const press = { type: "shortcut", shortcut: "CommandOrControl+Shift+M", state: "Pressed" };
    hostSends(press);
    stop();
    hostSends(press);
    expect(listener.mock.calls).toEqual([[press]]);
  });
});
