// Puts text on the system clipboard; rejects when it cannot. In the program the host writes it
// (the web view's own clipboard access is not granted to scripts); in a browser, the page does.

import { hostAvailable, invokeHost } from "./invokeHost";

export async function writeClipboard(text: string): Promise<void> {
  if (hostAvailable()) {
    await invokeHost("clipboard.write_text", { text });
    return;
  }
  if (!navigator.clipboard) throw new Error("no clipboard");
  await navigator.clipboard.writeText(text);
}
