import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createWorkerTimers } from "./workerTimers";

class FakeWorker {
  static made: FakeWorker[] = [];
  onmessage: ((e: MessageEvent<number>) => void) | null = null;
  onerror: (() => void) | null = null;
  terminated = false;
  running = new Map<number, number>();
  constructor() {
    FakeWorker.made.push(this);
  }
  postMessage([op, id, ms]: [string, number, number]) {
    if (op === "start") this.running.set(id, ms);
    else this.running.delete(id);
  }
  terminate() {
    this.terminated = true;
  }
  fire(id: number) {
    this.onmessage?.({ data: id } as MessageEvent<number>);
  }
}

beforeEach(() => {
  FakeWorker.made = [];
  vi.useFakeTimers();
});
afterEach(() => vi.useRealTimers());

describe("worker timers", () => {
  it("run every timer on one worker that exists only while a timer runs", () => {
    const t = createWorkerTimers(() => new FakeWorker() as unknown as Worker);
    const calls: string[] = [];
    const a = t.setInterval(() => calls.push("a"), 33);
    const b = t.setInterval(() => calls.push("b"), 1000);
    expect(FakeWorker.made).toHaveLength(1);
    const w = FakeWorker.made[0]!;
    expect([...w.running.values()]).toEqual([33, 1000]);
    w.fire(a as number);
    w.fire(b as number);
    w.fire(a as number);
    expect(calls).toEqual(["a", "b", "a"]);
    vi.advanceTimersByTime(5000); // the page's own timers are not used
    expect(calls).toHaveLength(3);

    t.clearInterval(a);
    expect([...w.running.keys()]).toEqual([b]); // the worker was told to stop it
    w.fire(a as number); // a late message of a cleared timer does nothing
    expect(calls).toHaveLength(3);
    expect(w.terminated).toBe(false);
    t.clearInterval(b);
    expect(w.terminated).toBe(true);

    t.setInterval(() => {}, 50);
    expect(FakeWorker.made).toHaveLength(2);
  });

  it("fall back to the page's timers when no worker can be made", () => {
    const t = createWorkerTimers(() => {
      throw new Error("workers are not available");
    });
    let n = 0;
    const id = t.setInterval(() => n++, 100);
    vi.advanceTimersByTime(350);
    expect(n).toBe(3);
    t.clearInterval(id);
    vi.advanceTimersByTime(1000);
    expect(n).toBe(3);
  });

  it("move running timers to the page's timers when the worker fails to load", () => {
    const t = createWorkerTimers(() => new FakeWorker() as unknown as Worker);
    let n = 0;
    t.setInterval(() => n++, 100);
    const w = FakeWorker.made[0]!;
    w.onerror?.();
    expect(w.terminated).toBe(true);
    vi.advanceTimersByTime(250);
    expect(n).toBe(2);
    t.setInterval(() => n++, 100); // later timers go straight to the fallback
    expect(FakeWorker.made).toHaveLength(1);
    vi.advanceTimersByTime(100);
    expect(n).toBe(4);
  });
});
