// The footer links that open the settings and privacy panels, and the panel that is open.

import { useState } from "react";
import { useTranslation } from "react-i18next";
import { PrivacyPanel } from "./PrivacyPanel";
import { SettingsPanel } from "./SettingsPanel";

export function PanelLinks() {
  const { t } = useTranslation();
  const [open, setOpen] = useState<"settings" | "privacy" | null>(null);
  const close = () => setOpen(null);
  return (
    <>
      <nav className="panel-links">
        <button type="button" className="btn-text" onClick={() => setOpen("settings")}>
          {t("settings.link")}
        </button>
        <button type="button" className="btn-text" onClick={() => setOpen("privacy")}>
          {t("privacy.link")}
        </button>
      </nav>
      {open === "settings" && <SettingsPanel onClose={close} />}
      {open === "privacy" && <PrivacyPanel onClose={close} />}
    </>
  );
}
