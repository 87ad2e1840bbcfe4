// The top of the page: runs the start-up once its first frame is drawn, and decides what fills
// the window: the calibration wizard, then the mini bar, then the main view.

import { useEffect, useState } from "react";
import i18next from "i18next";
import { useStore } from "zustand";
import { invokeHost } from "../bridge/invokeHost";
import type { SponsorFeed } from "../sponsors/feed";
import { SponsorRotation } from "../sponsors/rotation";
import { CalibrationWizard } from "./CalibrationWizard";
import { LiveAnnouncements } from "./LiveAnnouncements";
import { MainView } from "./MainView";
import { MiniBar } from "./MiniBar";
import { RootController, type Monitor } from "./rootController";
import { useGlobalShortcuts, useUpdateVersion } from "./startupServices";
import { useMonitor } from "./useMonitor";

/** What the root reaches outside the page; tests hand in their own. */
export interface AppServices {
  monitor?: Monitor;
  loadFeed?: () => Promise<SponsorFeed>;
}

export function AppRoot({ services = {} }: { services?: AppServices }) {
  const [controller] = useState(
    () =>
      new RootController({
        ...(services.monitor ? { monitor: services.monitor } : {}),
        micError: () => i18next.t("app.micError"),
      }),
  );
  const [rotation] = useState(() => new SponsorRotation(services.loadFeed, { autoload: false }));
  const isCalibrated = useMonitor((s) => s.isCalibrated);
  const isMiniMode = useMonitor((s) => s.isMiniMode);
  const warmup = useStore(controller.view, (v) => v.warmup);

  // The start-up steps run after the first frame, in the order of these effects, each started
  // without waiting for the one before: the feed, the saved settings, the update check, the
  // global shortcuts, the tray's entry and the keys.
  useEffect(() => {
    let mounted = true;
    rotation.load();
    invokeHost("get_config").then(
      (record) => {
        if (mounted) controller.applyConfig(record);
      },
      () => {},
    );
    return () => {
      mounted = false;
    };
  }, [controller, rotation]);
  const update = useUpdateVersion();
  useGlobalShortcuts({ toggle: controller.toggleShortcut, mini: controller.switchMiniMode });
  useEffect(() => {
    window.__toggleMiniMode = controller.switchMiniMode;
    window.addEventListener("keydown", controller.onKeyDown);
    window.addEventListener("pointerdown", controller.onPointerDown, true);
    return () => {
      window.removeEventListener("keydown", controller.onKeyDown);
      window.removeEventListener("pointerdown", controller.onPointerDown, true);
      if (window.__toggleMiniMode === controller.switchMiniMode) delete window.__toggleMiniMode;
    };
  }, [controller]);
  // Published again after every redraw, so the tray finds it whatever replaced it meanwhile.
  useEffect(() => {
    window.__toggleMiniMode = controller.switchMiniMode;
  });

  // Mini mode, asked for by the tray, a shortcut, Escape or the saved default, shows the working
  // bar even before the wizard has ended: the wizard's first screen squeezed into the bar's
  // strip could not be used. Leaving the bar brings the wizard back, as calibration is still to
  // do. The wizard sets the calibrated flag itself.
  let view;
  if (isMiniMode) {
    view = (
      <MiniBar
        onStart={controller.start}
        onStop={controller.stop}
        onPause={controller.pause}
        onResume={controller.resume}
        warmup={warmup}
      />
    );
  } else if (!isCalibrated) view = <CalibrationWizard />;
  else view = <MainView controller={controller} rotation={rotation} update={update} />;
  return (
    <>
      {view}
      <LiveAnnouncements />
    </>
  );
}
