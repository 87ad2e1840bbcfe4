// Texts that mark a bold span with <strong>…</strong>. The markers are parsed into elements by
// react-i18next, never injected as HTML; values passed in are escaped before that parse, so a
// value can never add markup of its own.

import { Trans } from "react-i18next";

export type RichTextKey =
  | "calibration.howText1"
  | "calibration.howText2"
  | "calibration.completeText"
  | "summary.targetHit"
  | "summary.targetMiss"
  | "summary.goalText";

export interface RichTextProps {
  i18nKey: RichTextKey;
  values?: Record<string, string | number>;
  /** Class of the bold span, for views that colour it. */
  strongClassName?: string;
}

export function RichText({ i18nKey, values, strongClassName }: RichTextProps) {
  return (
    <Trans
      i18nKey={i18nKey}
      values={values}
      components={{ strong: <strong className={strongClassName} /> }}
    />
  );
}
