// The one way the host reaches the page: every script the host runs in it is made here, so what
// the page must provide for the host stays in one place. A page that is not loaded yet, or is
// reloading, misses what is sent.
#pragma once

#include <webkit2/webkit2.h>

#include <nlohmann/json_fwd.hpp>

namespace tonvela::gtk {

// A facility event (a shortcut press): a "tonvela-host-event" DOM event dispatched on the page's
// window, with the event record as its `detail`.
void send_page_event(WebKitWebView* view, const nlohmann::json& detail);

// The tray's mini-mode item: the page switches its layout and then asks for the window geometry
// itself. A page without the switch ignores it; the script's result is not awaited.
void toggle_page_mini_mode(WebKitWebView* view);

}  // namespace tonvela::gtk
