// The page's command bridge: window.webkit.messageHandlers.host.postMessage({cmd, args})
// resolves with the command's JSON answer or rejects with its error text.
#pragma once

#include "commands.h"
#include "main_window.h"

namespace tonvela::gtk {

// What the bridge's commands act on. Must outlive the main view.
struct BridgeTargets {
  // Its view's page is the only one answered, and the window commands act on it.
  MainWindow& main;
  ShellPort& shell;
};

// Registers the "host" handler on the main view. Returns false when WebKit refuses it.
bool install_bridge(BridgeTargets& targets);

}  // namespace tonvela::gtk
