import { beforeEach, describe, expect, it, vi } from "vitest";
import { loadShortcutBindings, registerGlobalShortcuts, SHORTCUTS_KEY } from "./globalShortcuts";
import { onHostEvent } from "../bridge/hostEvents";

const CTRL_SHIFT_V = "CommandOrControl+Shift+V";
const CTRL_SHIFT_M = "CommandOrControl+Shift+M";

beforeEach(() => localStorage.clear());

describe("loading the bindings", () => {
  it.each([
    ["absent", null, CTRL_SHIFT_V, CTRL_SHIFT_M],
    ["empty", "", CTRL_SHIFT_V, CTRL_SHIFT_M],
    ["not JSON", "{toggle: F9", CTRL_SHIFT_V, CTRL_SHIFT_M],
    ["a JSON number", "42", CTRL_SHIFT_V, CTRL_SHIFT_M],
    ["a JSON list", '["Alt+X", "Alt+Y"]', CTRL_SHIFT_V, CTRL_SHIFT_M],
    ["JSON null", "null", CTRL_SHIFT_V, CTRL_SHIFT_M],
    ["only mini", '{"mini":"Alt+M"}', CTRL_SHIFT_V, "Alt+M"],
    ["both, and a field of no use", '{"toggle":"F9","mini":"F10","x":1}', "F9", "F10"],
  ])("%s", (_case, stored, toggle, mini) => {
    if (stored !== null) localStorage.setItem(SHORTCUTS_KEY, stored);
    expect(loadShortcutBindings()).toMatchObject({ toggle, mini });
  });

  it("storage that cannot be read gives the defaults", () => {
    const broken = {
      getItem: () => {
        throw new Error("denied");
      },
    } as unknown as Storage;
    expect(loadShortcutBindings(broken)).toEqual({ toggle: CTRL_SHIFT_V, mini: CTRL_SHIFT_M });
  });
});

/** A host whose shortcut facility refuses the given texts; the page's real event entry. */
function host(refused: string[] = [], available = true) {
  const calls: unknown[][] = [];
  const invoke = vi.fn(async (cmd: string, args?: Record<string, unknown>) => {
    calls.push(args === undefined ? [cmd] : [cmd, args.shortcut]);
    if (cmd === "shortcut.register" && refused.includes(args?.shortcut as string)) {
      throw "already taken";
    }
    return null;
  });
  const deps = { invoke, hostAvailable: () => available, onHostEvent };
  const actions = { toggle: vi.fn(), mini: vi.fn() };
  const press = (shortcut: string, state = "Pressed") =>
    window.__tonvelaHostEvent?.({ type: "shortcut", shortcut, state });
  const ran = () => [actions.toggle.mock.calls.length, actions.mini.mock.calls.length];
  return { calls, deps, actions, press, ran };
}

describe("registering", () => {
  it("registers toggle then mini; each press runs its action once, a release nothing", async () => {
    const h = host();
    const cleanUp = await registerGlobalShortcuts(h.actions, h.deps);
    expect(h.calls).toEqual([
      ["shortcut.register", CTRL_SHIFT_V],
      ["shortcut.register", CTRL_SHIFT_M],
    ]);
    h.press(CTRL_SHIFT_V);
    h.press(CTRL_SHIFT_V, "Released");
    h.press(CTRL_SHIFT_M);
    h.press(CTRL_SHIFT_M);
    h.press("CommandOrControl+Shift+X");
    expect(h.ran()).toEqual([1, 2]);

    cleanUp();
    expect(h.calls.at(-1)).toEqual(["shortcut.unregister_all"]);
    h.press(CTRL_SHIFT_V);
    h.press(CTRL_SHIFT_M);
    expect(h.ran()).toEqual([1, 2]);
  });

  // Stop at the first failure: what was registered before it stays, nothing after it is tried,
  // and the clean-up does nothing.
  it.each([
    {
      case: "the toggle combination refused",
      stored: null,
      refused: [CTRL_SHIFT_V],
      tried: [CTRL_SHIFT_V],
      works: [0, 0],
    },
    {
      case: "the mini combination refused",
      stored: null,
      refused: [CTRL_SHIFT_M],
      tried: [CTRL_SHIFT_V, CTRL_SHIFT_M],
      works: [1, 0],
    },
    {
      case: "a refused override: the default is not tried instead",
      stored: '{"mini":"Hyper+Q"}',
      refused: ["Hyper+Q"],
      tried: [CTRL_SHIFT_V, "Hyper+Q"],
      works: [1, 0],
    },
    {
      case: "an override that is not a text",
      stored: '{"toggle":5}',
      refused: [],
      tried: [],
      works: [0, 0],
    },
  ])("$case", async ({ stored, refused, tried, works }) => {
    if (stored !== null) localStorage.setItem(SHORTCUTS_KEY, stored);
    const h = host(refused);
    const cleanUp = await registerGlobalShortcuts(h.actions, h.deps);
    expect(h.calls).toEqual(tried.map((a) => ["shortcut.register", a]));
    h.press(CTRL_SHIFT_V);
    h.press(CTRL_SHIFT_M);
    h.press("Hyper+Q");
    expect(h.ran()).toEqual(works);
    cleanUp();
    expect(h.calls).toHaveLength(tried.length);
  });

  it("an override holding only mini keeps the default toggle", async () => {
    localStorage.setItem(SHORTCUTS_KEY, '{"mini":"Alt+M"}');
    const h = host();
    const cleanUp = await registerGlobalShortcuts(h.actions, h.deps);
    expect(h.calls).toEqual([
      ["shortcut.register", CTRL_SHIFT_V],
      ["shortcut.register", "Alt+M"],
    ]);
    h.press("Alt+M");
    h.press(CTRL_SHIFT_M);
    expect(h.ran()).toEqual([0, 1]);
    cleanUp();
  });

  it("without the host nothing is asked and nothing runs", async () => {
    const h = host([], false);
    const cleanUp = await registerGlobalShortcuts(h.actions, h.deps);
    cleanUp();
    h.press(CTRL_SHIFT_V);
    expect([h.calls, h.ran()]).toEqual([[], [0, 0]]);
  });
});
