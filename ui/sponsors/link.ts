// The address a sponsor click opens, and handing it to the default browser.

import { invokeHost } from "../bridge/invokeHost";

export type SponsorMedium = "sponsor" | "mini";

/**
 * The sponsor's address with the campaign parameters. The id comes from the network, so it is
 * percent-encoded; the parameters go before any fragment, where the server can see them.
 */
export function sponsorLink(url: string, medium: SponsorMedium, id: string): string {
  const hash = url.indexOf("#");
  const base = hash < 0 ? url : url.slice(0, hash);
  const fragment = hash < 0 ? "" : url.slice(hash);
  const sep = base.includes("?") ? "&" : "?";
  return `${base}${sep}utm_source=tonvela&utm_medium=${medium}&utm_campaign=${encodeURIComponent(id)}${fragment}`;
}

/** Asks the host to open the address in the default browser. A failure shows nothing: a
 * foreign page never opens inside the program. */
export function openInBrowser(url: string): void {
  invokeHost("opener.open_url", { url }).catch(() => {});
}

/** The pictures of the feed's icon names; any other name shows the sparkles. */
export const SPONSOR_ICONS: Readonly<Record<string, string>> = {
  mic: "🎙️",
  health: "🍵",
  learn: "🎓",
  gear: "🎧",
};

export function sponsorIcon(icon: string): string {
  return Object.hasOwn(SPONSOR_ICONS, icon) ? SPONSOR_ICONS[icon]! : "✨";
}
