// The drop-down of audio inputs. Device names are only reported once the user has granted
// microphone access, so access is asked for (and its stream dropped at once) only when the
// first listing comes back without names. Shown only when there is a choice to make, which
// includes a saved device that is no longer there: the user must be able to pick another.

import { useEffect, useId, useState, type ChangeEvent } from "react";
import { useTranslation } from "react-i18next";
import "./MicSelector.css";

export interface MicSelectorProps {
  /** The device id in use; "default" stands for the system's default input. */
  selectedId: string;
  onChoose(deviceId: string): void;
  disabled?: boolean;
}

interface Input {
  deviceId: string;
  /** As reported; empty until access has been granted. */
  label: string;
}

function audioInputs(devices: MediaDeviceInfo[]): Input[] {
  return devices
    .filter((d) => d.kind === "audioinput")
    .map((d) => ({ deviceId: d.deviceId, label: d.label }));
}

export function MicSelector({ selectedId, onChoose, disabled = false }: MicSelectorProps) {
  const { t } = useTranslation();
  const id = useId();
  const [inputs, setInputs] = useState<Input[]>([]);

  useEffect(() => {
    const md = typeof navigator === "undefined" ? undefined : navigator.mediaDevices;
    if (!md?.enumerateDevices) return;
    // Answers that arrive after the selector has gone are dropped.
    let shown = true;
    const list = async () => audioInputs(await md.enumerateDevices());

    (async () => {
      let found = await list();
      if (!shown) return;
      if (found.length === 0 || !found[0]!.label) {
        const stream = await md.getUserMedia({ audio: true });
        // Asked for the names only: the microphone is given back before anything else.
        for (const track of stream.getTracks()) track.stop();
        if (!shown) return;
        found = await list();
        if (!shown) return;
      }
      setInputs(found);
    })().catch(() => {
      // Refused or failed: the list stays as it was, and an empty list shows nothing.
    });

    const onDeviceChange = () => {
      list().then(
        (found) => {
          if (shown) setInputs(found);
        },
        () => {},
      );
    };
    md.addEventListener("devicechange", onDeviceChange);
    return () => {
      shown = false;
      md.removeEventListener("devicechange", onDeviceChange);
    };
  }, []);

  // An unplugged saved device stands first, as what is chosen now, so that every device present
  // can be picked (a drop-down reports no choice of the item it already shows), also when only
  // one is left. Starting still asks for the missing one: no other device is taken unasked.
  const missing =
    selectedId !== "default" &&
    inputs.length > 0 &&
    !inputs.some((input) => input.deviceId === selectedId);
  if (inputs.length <= 1 && !missing) return null;
  return (
    <div className="mic-selector">
      <label className="mic-selector__label" htmlFor={id}>
        {t("mic.label")}
      </label>
      <select
        // A new element for each new list: the engine fires a choice only for an item other than
        // the one its element last reported, counted by position, and a list that changed under
        // it (a device unplugged) can put another device at that position.
        key={`${missing ? selectedId : ""}\n${inputs.map((input) => input.deviceId).join("\n")}`}
        id={id}
        className="mic-selector__select"
        value={selectedId}
        disabled={disabled}
        onChange={(e: ChangeEvent<HTMLSelectElement>) => onChoose(e.currentTarget.value)}
      >
        {missing && (
          <option value={selectedId} disabled>
            {t("mic.unavailable")}
          </option>
        )}
        {inputs.map((input, i) => (
          <option key={input.deviceId} value={input.deviceId}>
            {input.label || `${t("mic.device")} ${i + 1}`}
          </option>
        ))}
      </select>
    </div>
  );
}
