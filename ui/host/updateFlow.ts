// The self-update: one check at start-up, and on request a fresh check, download, install and
// restart. The host's updater verifies the package; the page only decides when to ask. Every
// failure is silent: the program then runs on without the banner, or the banner stays.

import { invokeHost } from "../bridge/invokeHost";

export interface UpdateCheck {
  available: boolean;
  /** The offered version, dotted; present when `available`. */
  version?: string;
}

export type Invoke = (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;

// The updater answers an update record, or nothing when there is no newer version.
function offeredVersion(answer: unknown): string | null {
  if (typeof answer !== "object" || answer === null || Array.isArray(answer)) return null;
  const record = answer as { available?: unknown; version?: unknown };
  if (record.available === false) return null;
  return typeof record.version === "string" ? record.version : "";
}

export async function checkForUpdate(invoke: Invoke = invokeHost): Promise<UpdateCheck> {
  try {
    const version = offeredVersion(await invoke("updater.check"));
    return version === null ? { available: false } : { available: true, version };
  } catch {
    return { available: false };
  }
}

async function runInstall(invoke: Invoke): Promise<void> {
  try {
    if (offeredVersion(await invoke("updater.check")) === null) return;
    await invoke("updater.download_and_install");
    await invoke("process.relaunch");
  } catch {
    // The banner stays; the button can be pressed again.
  }
}

let installing: Promise<void> | null = null;

/**
 * Checks again, and only while an update is still offered downloads and installs it, then
 * restarts the program. A press while an install is under way joins it rather than starting a
 * second download.
 */
export function installUpdate(invoke: Invoke = invokeHost): Promise<void> {
  installing ??= runInstall(invoke).finally(() => {
    installing = null;
  });
  return installing;
}
