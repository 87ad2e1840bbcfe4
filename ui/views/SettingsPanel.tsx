// The few settings the application keeps, each saved as soon as it is changed, and the version.

import { useTranslation } from "react-i18next";
import { toggleMiniPosition, toggleSoundAlerts } from "../host/settings";
import { Overlay } from "./Overlay";
import { useMonitor } from "./useMonitor";
import "./Panels.css";

export function SettingsPanel({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation();
  const soundAlerts = useMonitor((s) => s.soundAlerts);
  const miniPosition = useMonitor((s) => s.miniPosition);
  return (
    <Overlay onClose={onClose} cardClassName="panel panel--settings" label={t("settings.title")}>
      <div className="panel__header">
        <h2 className="panel__title">{t("settings.title")}</h2>
        <button
          type="button"
          className="btn-text panel__close"
          aria-label={t("a11y.close")}
          onClick={onClose}
        >
          ×
        </button>
      </div>
      <section className="panel__section">
        <h3 className="panel__heading">{t("settings.soundTitle")}</h3>
        <p className="panel__text">{t("settings.soundDesc")}</p>
        {/* The whole row is the label: a click on its text presses the button. */}
        <label className="panel__row">
          <span>{t("settings.soundAlerts")}</span>
          <button
            type="button"
            className={soundAlerts ? "panel__toggle panel__toggle--on" : "panel__toggle"}
            aria-pressed={soundAlerts}
            onClick={() => toggleSoundAlerts()}
          >
            {soundAlerts ? "ON" : "OFF"}
          </button>
        </label>
      </section>
      <section className="panel__section">
        <h3 className="panel__heading">{t("settings.miniTitle")}</h3>
        <label className="panel__row">
          <span>{t("settings.miniPosition")}</span>
          {/* Named by its row and its value: the row's label alone would hide which corner. */}
          <button
            type="button"
            className="panel__toggle"
            aria-label={`${t("settings.miniPosition")}: ${miniPosition === "top-right" ? t("settings.topRight") : t("settings.topLeft")}`}
            onClick={() => toggleMiniPosition()}
          >
            {miniPosition === "top-right" ? t("settings.topRight") : t("settings.topLeft")}
          </button>
        </label>
      </section>
      <section className="panel__section">
        <h3 className="panel__heading">{t("settings.aboutTitle")}</h3>
        <dl className="panel__about">
          <dt>{t("settings.version")}</dt>
          <dd data-testid="app-version">{__TONVELA_VERSION__}</dd>
        </dl>
      </section>
    </Overlay>
  );
}
