#include "page_events.h"

#include <nlohmann/json.hpp>
#include <string>

namespace tonvela::gtk {
namespace {

void run_script(WebKitWebView* view, const char* script) {
  webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

}  // namespace

void send_page_event(WebKitWebView* view, const nlohmann::json& detail) {
  // JSON is a JavaScript expression; invalid UTF-8 from a caller is replaced, never run.
  const std::string script =
      "window.dispatchEvent(new CustomEvent(\"tonvela-host-event\", {detail: " +
      detail.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}));";
  run_script(view, script.c_str());
}

void toggle_page_mini_mode(WebKitWebView* view) {
  run_script(view, "window.__toggleMiniMode && window.__toggleMiniMode()");
}

}  // namespace tonvela::gtk
