// The one way facility events reach the page: a "tonvela-host-event" DOM event dispatched on
// the page's window, with the event record as its `detail`. A page that does not listen (not
// loaded yet, or reloading) misses it.
#pragma once

#include <webkit2/webkit2.h>

#include <nlohmann/json_fwd.hpp>

namespace tonvela::gtk {

void send_page_event(WebKitWebView* view, const nlohmann::json& detail);

}  // namespace tonvela::gtk
