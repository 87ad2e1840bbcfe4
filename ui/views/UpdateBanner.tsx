// The offer of a newer version at the top of the main view. "Update" installs it and restarts
// the program; nothing is shown while that runs or when it fails, and the banner then stays so
// the button can be pressed again. "×" hides it until the page is loaded again.

import { useTranslation } from "react-i18next";
import { installUpdate } from "../host/updateFlow";
import "./UpdateBanner.css";

export interface UpdateBannerProps {
  version: string;
  onDismiss(): void;
  /** What "Update" runs; the real install unless a test gives another. */
  onInstall?: () => Promise<void>;
}

export function UpdateBanner({ version, onDismiss, onInstall = installUpdate }: UpdateBannerProps) {
  const { t } = useTranslation();
  return (
    <div className="update-banner" role="status">
      <span className="update-banner__text">{t("app.updateAvailable", { version })}</span>
      <button type="button" className="update-banner__install" onClick={() => void onInstall()}>
        {t("app.updateNow")}
      </button>
      <button
        type="button"
        className="update-banner__close"
        aria-label={t("a11y.dismissUpdate")}
        onClick={onDismiss}
      >
        ×
      </button>
    </div>
  );
}
