import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
// Translations must be ready before the first render; the theme before the first paint.
import "./i18n";
import "./theme/theme.css";
import { loadMonoFaces } from "./theme/fonts";
import { switchMiniMode } from "./engine/miniMode";
import { BootstrapView } from "./views/BootstrapView";
import { installHostEventEntry } from "./bridge/hostEvents";

// The tray's "Mini Mode" item runs a page script that calls this when it exists.
window.__toggleMiniMode = switchMiniMode;
// The host's facilities (a global shortcut press) report through this entry.
installHostEventEntry();

// The first frame is drawn in the bundled mono face, never in a stand-in that is swapped later.
void loadMonoFaces().then(() =>
  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <BootstrapView />
    </StrictMode>,
  ),
);
