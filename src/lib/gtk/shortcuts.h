// Global shortcuts: X11 key grabs (keybinder) that reach the page as "shortcut" events while
// any program has the focus. X11 reports no release of a grabbed combination, so the page
// hears only presses.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <string>

#include "result.h"

namespace tonvela::gtk {

class GlobalShortcuts {
 public:
  // The view that hears the presses. Every shortcut is given up when it loads another page:
  // the page that registered them is gone, and the new one registers its own.
  explicit GlobalShortcuts(WebKitWebView* view);
  ~GlobalShortcuts();
  GlobalShortcuts(const GlobalShortcuts&) = delete;
  GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

  // One accelerator text in the shell's form. Refused with a text: a text that is not one
  // combination, one this program holds already, or one another program has grabbed.
  Status register_shortcut(const std::string& text);
  void unregister_all();

 private:
  static void on_key(const char* grab, void* self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);

  WebKitWebView* view_;
  gulong load_handler_ = 0;
  // Grab form -> the text the page registered, which its events carry back.
  std::map<std::string, std::string> bound_;
};

}  // namespace tonvela::gtk
