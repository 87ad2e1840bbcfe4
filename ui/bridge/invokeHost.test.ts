import { afterEach, describe, expect, it, vi } from "vitest";
import { invokeHost } from "./invokeHost";

function installHost(postMessage: (message: unknown) => Promise<unknown>) {
  const spy = vi.fn(postMessage);
  window.webkit = { messageHandlers: { host: { postMessage: spy } } };
  return spy;
}

afterEach(() => {
  delete window.webkit;
});

describe("invokeHost", () => {
  it.each([
    ["no webkit object", undefined],
    ["no message handlers", {}],
    ["no host handler", { messageHandlers: {} }],
  ])("completes with no value when the host is absent (%s)", async (_name, webkit) => {
    window.webkit = webkit as Window["webkit"];
    await expect(invokeHost("get_config")).resolves.toBeUndefined();
  });

  it("sends the command with its arguments, or an empty object, and returns the answer", async () => {
    const answer = { threshold: 70, window_x: null };
    const post = installHost(async () => answer);
    await expect(invokeHost("get_config")).resolves.toBe(answer);
    await expect(invokeHost("set_mini_mode", { active: true, position: "top-left" })).resolves.toBe(
      answer,
    );
    expect(post.mock.calls).toEqual([
      [{ cmd: "get_config", args: {} }],
      [{ cmd: "set_mini_mode", args: { active: true, position: "top-left" } }],
    ]);
  });

  it("passes the host's failure on unchanged", async () => {
    const failure = new Error('invalid args for command "set_mini_mode": missing key "active"');
    installHost(() => Promise.reject(failure));
    await expect(invokeHost("set_mini_mode", {})).rejects.toBe(failure);
  });
});
