// Offers a text as a file download. In the program the host saves it into the download folder.

export const DOWNLOAD_CLEANUP_MS = 100;

export function downloadTextFile(text: string, fileName: string): void {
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
