// The reminder to rest the voice for a moment. It has no timer: it stays until dismissed.

import { memo } from "react";
import { useTranslation } from "react-i18next";
import "./VocalRestBanner.css";

export interface VocalRestBannerProps {
  onDismiss: () => void;
}

export const VocalRestBanner = memo(function VocalRestBanner({ onDismiss }: VocalRestBannerProps) {
  const { t } = useTranslation();
  return (
    <div className="vocal-rest panel-tinted" role="status">
      <svg
        className="vocal-rest__icon"
        width={20}
        height={20}
        viewBox="0 0 20 20"
        fill="none"
        stroke="currentColor"
        strokeWidth={1.5}
        aria-hidden="true"
      >
        <circle cx={10} cy={10} r={9} strokeOpacity={0.5} />
        <path d="M10 5v5l3 3" strokeLinecap="round" />
      </svg>
      <div className="vocal-rest__text">
        <span className="vocal-rest__title">{t("microRest.title")}</span>
        <span className="vocal-rest__body">{t("microRest.text")}</span>
      </div>
      <button type="button" className="vocal-rest__dismiss" onClick={onDismiss}>
        {t("microRest.dismiss")}
      </button>
    </div>
  );
});
