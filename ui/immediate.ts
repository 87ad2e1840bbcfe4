// React's scheduler queues its work behind the page's other tasks with setImmediate where one
// exists and with a MessageChannel otherwise. WebKit carries every message of a MessageChannel
// through its network process, four messages between processes for each one: while monitoring
// that woke the network process some sixty times a second. A window's message to itself stays
// in the page. This module must run before React's, so it is the page's first import.

const TAG = "tonvela:immediate";

/** What of a message event is looked at. */
export interface SelfMessage {
  source: unknown;
  data: unknown;
}

export interface ImmediateTarget {
  postMessage(message: unknown, targetOrigin: string): void;
  addEventListener(type: "message", listener: (event: SelfMessage) => void): void;
}

/** A setImmediate that runs its callbacks in order, each as a task of its own. */
export function makeSetImmediate(target: ImmediateTarget) {
  const queue: Array<() => void> = [];
  target.addEventListener("message", (event) => {
    if (event.source !== target || event.data !== TAG) return;
    queue.shift()?.();
  });
  return <A extends unknown[]>(callback: (...args: A) => void, ...args: A): void => {
    queue.push(() => callback(...args));
    target.postMessage(TAG, "*");
  };
}

if (typeof window !== "undefined" && typeof globalThis.setImmediate === "undefined") {
  (globalThis as { setImmediate?: unknown }).setImmediate = makeSetImmediate(window);
}
