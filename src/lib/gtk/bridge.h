// The page's command bridge: window.webkit.messageHandlers.host.postMessage({cmd, args})
// resolves with the command's JSON answer or rejects with its error text.
#pragma once

#include "main_window.h"

namespace tonvela::gtk {

// Registers the "host" handler on the main view. Returns false when WebKit refuses it.
bool install_bridge(MainWindow& main);

}  // namespace tonvela::gtk
