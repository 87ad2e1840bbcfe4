// The limit control. Every step updates the store at once; the settings file gets one save,
// half a second after the user stops moving it.

import { memo, useCallback, useId, type ChangeEvent } from "react";
import { useTranslation } from "react-i18next";
import { monitorStore } from "../engine/monitorStore";
import { saveSettings } from "../host/settings";
import { useMonitor } from "./useMonitor";
import "./ThresholdSlider.css";

export const SAVE_DELAY_MS = 500;

// One pending save for the page: it survives the slider leaving the screen, and a slider
// shown again within the delay replaces it rather than adding a second save.
let pendingSave: ReturnType<typeof setTimeout> | undefined;

function saveSettingsSoon(): void {
  if (pendingSave !== undefined) clearTimeout(pendingSave);
  pendingSave = setTimeout(() => {
    pendingSave = undefined;
    saveSettings();
  }, SAVE_DELAY_MS);
}

export const ThresholdSlider = memo(function ThresholdSlider() {
  const { t } = useTranslation();
  const threshold = useMonitor((s) => s.threshold);
  const id = useId();
  const onChange = useCallback((e: ChangeEvent<HTMLInputElement>) => {
    const v = Number(e.currentTarget.value);
    if (!Number.isFinite(v)) return;
    monitorStore.getState().setThreshold(v);
    saveSettingsSoon();
  }, []);
  return (
    <div className="threshold-slider">
      <label className="threshold-slider__label" htmlFor={id}>
        {t("threshold.limit", { value: threshold })}
      </label>
      <input
        id={id}
        className="threshold-slider__range"
        type="range"
        min={0}
        max={100}
        step={1}
        value={threshold}
        onChange={onChange}
      />
    </div>
  );
});
