// Puts text on the system clipboard; rejects when the web view refuses.

export async function writeClipboard(text: string): Promise<void> {
  if (!navigator.clipboard) throw new Error("no clipboard");
  await navigator.clipboard.writeText(text);
}
