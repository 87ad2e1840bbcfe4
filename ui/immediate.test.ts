import { describe, expect, it } from "vitest";
import { makeSetImmediate, type ImmediateTarget, type SelfMessage } from "./immediate";

// A window stand-in whose messages to itself arrive as tasks of their own, as a browser's do.
function fakeWindow() {
  const listeners: Array<(event: SelfMessage) => void> = [];
  const pending: Array<() => void> = [];
  const target: ImmediateTarget & { deliver(): number; foreign(data: unknown): void } = {
    postMessage(data) {
      pending.push(() => listeners.forEach((l) => l({ source: target, data })));
    },
    addEventListener(_type, listener) {
      listeners.push(listener);
    },
    deliver() {
      let n = 0;
      while (pending.length) (pending.shift()!(), n++);
      return n;
    },
    foreign(data) {
      listeners.forEach((l) => l({ source: null, data }));
    },
  };
  return target;
}

describe("setImmediate without message ports", () => {
  it("runs callbacks later, in order, with their arguments, one per message", () => {
    const win = fakeWindow();
    const setImmediate = makeSetImmediate(win);
    const ran: string[] = [];
    setImmediate((a: string, b: number) => ran.push(`${a}${b}`), "x", 1);
    setImmediate(() => ran.push("second"));
    expect(ran).toEqual([]);
    expect(win.deliver()).toBe(2);
    expect(ran).toEqual(["x1", "second"]);
  });

  it("ignores the page's other messages", () => {
    const win = fakeWindow();
    const setImmediate = makeSetImmediate(win);
    const ran: string[] = [];
    setImmediate(() => ran.push("mine"));
    win.foreign("tonvela:immediate"); // same text, another sender
    win.postMessage("something else", "*");
    expect(ran).toEqual([]);
    win.deliver();
    expect(ran).toEqual(["mine"]);
  });
});
