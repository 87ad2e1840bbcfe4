// The page's command bridge: window.webkit.messageHandlers.host.postMessage({cmd, args})
// resolves with the command's JSON answer or rejects with its error text.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "main_window.h"
#include "shortcuts.h"
#include "updater.h"

namespace tonvela::gtk {

// What the bridge's commands act on. Must outlive the main view.
struct BridgeTargets {
  MainWindow& main;
  GlobalShortcuts& shortcuts;
  Updater& updater;
  // Starts the program again in this process; returns only when it cannot, with the reason.
  std::function<std::optional<std::string>()> relaunch;
};

// Registers the "host" handler on the main view. Returns false when WebKit refuses it.
bool install_bridge(BridgeTargets& targets);

}  // namespace tonvela::gtk
