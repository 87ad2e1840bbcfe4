// First: it decides how React queues its work (see the module).
import "./immediate";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
// Translations must be ready before the first render; the theme before the first paint.
import "./i18n";
import "./theme/theme.css";
import { dropAbsentFamilies, loadMonoFaces } from "./theme/fonts";
import { installHostEventEntry } from "./bridge/hostEvents";
import { AppRoot } from "./views/AppRoot";
import { CrashGuard } from "./views/CrashGuard";

// The host's facilities (a global shortcut press) report through this entry.
installHostEventEntry();

// The first frame is drawn in the bundled mono face, never in a stand-in that is swapped later,
// and with font stacks that name only what the machine has.
void Promise.all([loadMonoFaces(), dropAbsentFamilies()]).then(() =>
  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <CrashGuard>
        <AppRoot />
      </CrashGuard>
    </StrictMode>,
  ),
);
