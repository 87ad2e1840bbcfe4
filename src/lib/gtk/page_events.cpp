#include "page_events.h"

#include <nlohmann/json.hpp>
#include <string>

namespace tonvela::gtk {

void send_page_event(WebKitWebView* view, const nlohmann::json& detail) {
  // JSON is a JavaScript expression; invalid UTF-8 from a caller is replaced, never run.
  const std::string script =
      "window.dispatchEvent(new CustomEvent(\"tonvela-host-event\", {detail: " +
      detail.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}));";
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

}  // namespace tonvela::gtk
