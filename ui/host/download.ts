// Offers a text as a file download. Inside the program the host writes it straight into the
// download folder: the web view starts only the last of several downloads begun together, and
// Export may start two. In a browser the page hands over a blob as usual.

import { hostAvailable, invokeHost } from "../bridge/invokeHost";

export const DOWNLOAD_CLEANUP_MS = 100;

export function downloadTextFile(text: string, fileName: string): void {
  if (hostAvailable()) {
    // A failed save reports nothing.
    invokeHost("downloads.save_text", { name: fileName, text }).catch(() => undefined);
    return;
  }
  const blob = new Blob([text], { type: "text/csv;charset=utf-8;" });
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.style.display = "none";
  document.body.appendChild(link);
  link.click();
  setTimeout(() => {
    link.remove();
    URL.revokeObjectURL(url);
  }, DOWNLOAD_CLEANUP_MS);
}
