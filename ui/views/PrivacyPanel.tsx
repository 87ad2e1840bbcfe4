// What the application does with the user's audio and data, in five short sections.

import { useTranslation } from "react-i18next";
import { Overlay } from "./Overlay";
import "./Panels.css";

const SECTIONS = ["audio", "data", "network", "sponsors", "rights"] as const;

export function PrivacyPanel({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation();
  return (
    <Overlay onClose={onClose} cardClassName="panel panel--privacy" label={t("privacy.title")}>
      <h2 className="panel__title">{t("privacy.title")}</h2>
      {SECTIONS.map((name) => (
        <section key={name} className="panel__section">
          <h3 className="panel__heading">{t(`privacy.${name}Title`)}</h3>
          <p className="panel__text">{t(`privacy.${name}Text`)}</p>
        </section>
      ))}
      <button type="button" className="btn-primary panel__done" onClick={onClose}>
        {t("privacy.close")}
      </button>
    </Overlay>
  );
}
