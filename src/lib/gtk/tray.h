// The tray icon with its menu "Open", "Mini Mode", "Quit" (libayatana-appindicator: a
// StatusNotifier item where the desktop hosts one, an XEmbed icon otherwise).
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

#include "main_window.h"

namespace tonvela::gtk {

// The application icon compiled into the program. Throws std::runtime_error when it cannot
// be decoded.
GdkPixbuf* load_app_icon();

class Tray {
 public:
  // Throws std::runtime_error with the reason when the tray cannot be built.
  explicit Tray(MainWindow& main);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

 private:
  void* indicator_ = nullptr;  // AppIndicator*, kept out of this header
  std::string icon_dir_;
  std::string icon_file_;
};

}  // namespace tonvela::gtk
