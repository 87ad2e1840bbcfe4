import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { hostAvailable, invokeHost } from "../bridge/invokeHost";
import { DOWNLOAD_CLEANUP_MS, downloadTextFile } from "./download";

vi.mock("../bridge/invokeHost", () => ({
  invokeHost: vi.fn(() => Promise.resolve(undefined)),
  hostAvailable: vi.fn(() => true),
}));

const TEXT = "Date,Score\n2026-01-05T14:03:07.123Z,80";
const NAME = "tonvela-sessions-2026-01-05.csv";

/** Every link the page clicks, as it was at the click, and every address made or released. */
function watchLinks() {
  const clicked: { href: string; download: string; connected: boolean }[] = [];
  const made: Blob[] = [];
  const released: string[] = [];
  vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (
    this: HTMLAnchorElement,
  ) {
    clicked.push({ href: this.href, download: this.download, connected: this.isConnected });
  });
  vi.spyOn(URL, "createObjectURL").mockImplementation((blob) => {
    made.push(blob as Blob);
    return `blob:tonvela/${made.length}`;
  });
  vi.spyOn(URL, "revokeObjectURL").mockImplementation((url) => released.push(url));
  return { clicked, made, released };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.mocked(invokeHost).mockClear();
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  document.body.replaceChildren();
});

describe("downloadTextFile", () => {
  it("inside the program, hands the name and the text to the host and makes no link", () => {
    vi.mocked(hostAvailable).mockReturnValue(true);
    const links = watchLinks();
    downloadTextFile(TEXT, NAME);
    expect(invokeHost).toHaveBeenCalledExactlyOnceWith("downloads.save_text", {
      name: NAME,
      text: TEXT,
    });
    expect(links.clicked).toEqual([]);
    expect(links.made).toEqual([]);
  });

  it("in a browser, clicks a link with the file name and releases the address only later", async () => {
    vi.mocked(hostAvailable).mockReturnValue(false);
    const links = watchLinks();
    downloadTextFile(TEXT, NAME);
    expect(invokeHost).not.toHaveBeenCalled();
    expect(links.clicked).toEqual([{ href: "blob:tonvela/1", download: NAME, connected: true }]);
    expect(links.made[0]!.type).toBe("text/csv;charset=utf-8;");
    expect(await links.made[0]!.text()).toBe(TEXT);
    // The browser reads the address after the click returns: it must still be there.
    vi.advanceTimersByTime(DOWNLOAD_CLEANUP_MS - 1);
    expect(links.released).toEqual([]);
    expect(document.querySelectorAll("a")).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(links.released).toEqual(["blob:tonvela/1"]);
    expect(document.querySelectorAll("a")).toHaveLength(0);
  });
});
