import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { switchMiniMode } from "./engine/miniMode";
import { BootstrapView } from "./views/BootstrapView";

// The tray's "Mini Mode" item runs a page script that calls this when it exists.
window.__toggleMiniMode = switchMiniMode;

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <BootstrapView />
  </StrictMode>,
);
