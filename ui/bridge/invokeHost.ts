// The page's single path to the native host. Without the host (the page opened on its own,
// or in a plain browser) every call completes with no value, so callers keep their defaults.

interface HostMessageHandler {
  postMessage(message: { cmd: string; args: Record<string, unknown> }): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { host?: HostMessageHandler } };
  }
}

export type HostArgs = Record<string, unknown>;

/** True inside the program, where the host answers. */
export function hostAvailable(): boolean {
  return typeof window !== "undefined" && window.webkit?.messageHandlers?.host !== undefined;
}

export async function invokeHost<T = unknown>(
  cmd: string,
  args: HostArgs = {},
): Promise<T | undefined> {
  const handler = typeof window === "undefined" ? undefined : window.webkit?.messageHandlers?.host;
  if (!handler) return undefined;
  return (await handler.postMessage({ cmd, args })) as T;
}
