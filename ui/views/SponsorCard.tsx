// A recommendation: the idle card or the summary's inline row. A click counts, builds the
// tracked link and hands it to the default browser; it never opens a page inside the program.

import { useState, useSyncExternalStore, type MouseEvent } from "react";
import { useTranslation } from "react-i18next";
import { recordSponsorClick } from "../sponsors/clicks";
import type { Sponsor } from "../sponsors/feed";
import { openInBrowser, sponsorIcon, sponsorLink, type SponsorMedium } from "../sponsors/link";
import { SponsorRotation } from "../sponsors/rotation";
import "./SponsorCard.css";

/** A rotation of the view's own; the view redraws when the feed answers. */
export function useSponsorRotation(): SponsorRotation {
  const [rotation] = useState(() => new SponsorRotation());
  useSyncExternalStore(
    (l) => rotation.subscribe(l),
    () => rotation.version,
  );
  return rotation;
}

export function openSponsor(sponsor: Sponsor, medium: SponsorMedium): void {
  recordSponsorClick(sponsor.id);
  openInBrowser(sponsorLink(sponsor.url, medium, sponsor.id));
}

export interface SponsorCardProps {
  sponsor: Sponsor;
  variant?: "card" | "inline";
  /** Whether the feed load has answered; shown as data-feed for whoever watches the card. */
  settled?: boolean;
}

export function SponsorCard({ sponsor, variant = "card", settled }: SponsorCardProps) {
  const { t } = useTranslation();
  const onClick = (e: MouseEvent) => {
    e.stopPropagation();
    e.preventDefault();
    openSponsor(sponsor, "sponsor");
  };
  if (variant === "inline") {
    return (
      <button type="button" className="sponsor-inline" onClick={onClick} data-sponsor={sponsor.id}>
        <span className="sponsor-inline__icon" aria-hidden="true">
          {sponsorIcon(sponsor.icon)}
        </span>
        <span className="sponsor-inline__text">
          <span className="sponsor-inline__title">{sponsor.title}</span>
          <span className="sponsor-inline__desc">{sponsor.description}</span>
        </span>
        <span className="sponsor-inline__visit">{t("sponsor.visit")}</span>
      </button>
    );
  }
  return (
    <button
      type="button"
      className="sponsor-card"
      onClick={onClick}
      data-sponsor={sponsor.id}
      data-feed={settled === undefined ? undefined : settled ? "settled" : "loading"}
    >
      <span className="sponsor-card__head">
        <span className="sponsor-card__icon" aria-hidden="true">
          {sponsorIcon(sponsor.icon)}
        </span>
        <span className="sponsor-card__names">
          <span className="sponsor-card__brand">{sponsor.brand}</span>
          <span className="sponsor-card__title">{sponsor.title}</span>
        </span>
      </span>
      <span className="sponsor-card__desc">{sponsor.description}</span>
      <span className="sponsor-card__foot">
        <span className="sponsor-card__tag">{t("sponsor.recommended")}</span>
        <span className="sponsor-card__more">{t("sponsor.learnMore")}</span>
      </span>
    </button>
  );
}
