#include "shortcuts.h"

#include <keybinder.h>

#include <nlohmann/json.hpp>

#include "accelerator.h"
#include "page_events.h"

namespace tonvela::gtk {

// Holds the view: the window may destroy it first at the end of the run.
GlobalShortcuts::GlobalShortcuts(WebKitWebView* view) : view_(WEBKIT_WEB_VIEW(g_object_ref(view))) {
  keybinder_init();
  // With cooked accelerators keybinder looks the key up through the keyboard's shift level
  // and a grab of "<Ctrl><Shift>m" never fires.
  keybinder_set_use_cooked_accelerators(FALSE);
  load_handler_ = g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
}

GlobalShortcuts::~GlobalShortcuts() {
  // A view destroyed at Quit has dropped its handlers already.
  if (g_signal_handler_is_connected(view_, load_handler_)) {
    g_signal_handler_disconnect(view_, load_handler_);
  }
  unregister_all();
  g_object_unref(view_);
}

Status GlobalShortcuts::register_shortcut(const std::string& text) {
  const auto translated = translate_accelerator(text);
  if (!translated) return Error{translated.error()};
  const std::string& grab = translated->accelerator;
  if (!keybinder_supported()) return Error{"global shortcuts need an X11 display"};
  if (const auto it = bound_.find(grab); it != bound_.end()) {
    return Error{"the shortcut \"" + text + "\" is already registered (as \"" + it->second + "\")"};
  }
  if (Status room = check_grab_limit(bound_.size()); !room) return room;
  if (!keybinder_bind(grab.c_str(), on_key, this)) {
    return Error{"the shortcut \"" + text + "\" is taken by another program"};
  }
  bound_.emplace(grab, text);
  return {};
}

void GlobalShortcuts::unregister_all() {
  for (const auto& [grab, text] : bound_) keybinder_unbind(grab.c_str(), on_key);
  bound_.clear();
}

void GlobalShortcuts::on_key(const char* grab, void* data) {
  auto* self = static_cast<GlobalShortcuts*>(data);
  const auto it = self->bound_.find(grab);
  if (it == self->bound_.end()) return;
  send_page_event(self->view_,
                  {{"type", "shortcut"}, {"shortcut", it->second}, {"state", "Pressed"}});
}

void GlobalShortcuts::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<GlobalShortcuts*>(self)->unregister_all();
}

}  // namespace tonvela::gtk
