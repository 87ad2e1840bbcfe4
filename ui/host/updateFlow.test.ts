import { describe, expect, it, vi } from "vitest";
import { checkForUpdate, installUpdate } from "./updateFlow";

const RECORD = {
  available: true,
  currentVersion: "1.0.4",
  version: "1.1.0",
  date: "2026-02-01T00:00:00Z",
  body: "Fixes",
  rawJson: {},
};

/** A host answering each facility from the table: a value, or { error } to refuse. */
function updater(answers: Record<string, unknown>) {
  const calls: string[] = [];
  const invoke = vi.fn(async (cmd: string) => {
    calls.push(cmd);
    const a = answers[cmd];
    if (a && typeof a === "object" && "error" in a) throw (a as { error: string }).error;
    return a;
  });
  return { calls, invoke };
}

const NOT_BUILT = { error: "updater.check is not available in this build" };

describe("checkForUpdate", () => {
  it.each([
    ["an update record", RECORD, { available: true, version: "1.1.0" }],
    ["nothing (no newer version)", null, { available: false }],
    ["no host at all", undefined, { available: false }],
    ["a record saying none", { ...RECORD, available: false }, { available: false }],
    ["a failed check", { error: "server answered 500" }, { available: false }],
    ["a shell without the updater", NOT_BUILT, { available: false }],
  ])("%s", async (_case, answer, result) => {
    const h = updater({ "updater.check": answer });
    await expect(checkForUpdate(h.invoke)).resolves.toEqual(result);
    expect(h.calls).toEqual(["updater.check"]);
  });
});

describe("installUpdate", () => {
  it.each([
    {
      case: "an update still offered: check, install, relaunch",
      answers: { "updater.check": RECORD },
      steps: ["updater.check", "updater.download_and_install", "process.relaunch"],
    },
    {
      case: "withdrawn since start-up: nothing more",
      answers: { "updater.check": null },
      steps: ["updater.check"],
    },
    {
      case: "the check fails",
      answers: { "updater.check": NOT_BUILT },
      steps: ["updater.check"],
    },
    {
      case: "a package that fails verification is not followed by a relaunch",
      answers: {
        "updater.check": RECORD,
        "updater.download_and_install": { error: "signature does not match" },
      },
      steps: ["updater.check", "updater.download_and_install"],
    },
    {
      case: "a failed relaunch",
      answers: { "updater.check": RECORD, "process.relaunch": { error: "exec failed" } },
      steps: ["updater.check", "updater.download_and_install", "process.relaunch"],
    },
  ])("$case, silently", async ({ answers, steps }) => {
    const h = updater(answers);
    await expect(installUpdate(h.invoke)).resolves.toBeUndefined();
    expect(h.calls).toEqual(steps);
  });

  it("a press during an install joins it; a press after a failure starts again", async () => {
    const h = updater({
      "updater.check": RECORD,
      "updater.download_and_install": { error: "disk full" },
    });
    const first = installUpdate(h.invoke);
    const second = installUpdate(h.invoke);
    await Promise.all([first, second]);
    expect(h.calls).toEqual(["updater.check", "updater.download_and_install"]);
    await installUpdate(h.invoke);
    expect(h.calls).toHaveLength(4);
  });
});
