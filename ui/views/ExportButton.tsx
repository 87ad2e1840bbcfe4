// The footer's export: the session history and, when anything was clicked, the sponsor counts.

import { useTranslation } from "react-i18next";
import { sessionsCsv, sponsorClicksCsv, utcDay } from "../sessions/csv";
import { downloadTextFile } from "../host/download";
import { readSessionHistory } from "../sessions/history";
import { readSponsorClicks } from "../sponsors/clicks";
import "./ExportButton.css";

export function exportCsv(now: Date = new Date()): void {
  const day = utcDay(now);
  const history = readSessionHistory();
  const clicks = readSponsorClicks();
  if (history.length > 0) downloadTextFile(sessionsCsv(history), `tonvela-sessions-${day}.csv`);
  if (Object.values(clicks).some((n) => n > 0)) {
    downloadTextFile(sponsorClicksCsv(clicks), `tonvela-sponsor-clicks-${day}.csv`);
  }
}

export function ExportButton() {
  const { t } = useTranslation();
  return (
    <button
      type="button"
      className="export-button"
      title={t("export.tooltip")}
      onClick={() => exportCsv()}
    >
      {t("export.csv")}
    </button>
  );
}
