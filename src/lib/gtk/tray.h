// The tray icon with its menu "Open", "Mini Mode", "Quit" (libayatana-appindicator: a
// StatusNotifier item where the desktop hosts one, an XEmbed icon otherwise).
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <string>

#include "main_window.h"

namespace tonvela::gtk {

// The application icon compiled into the program. Throws std::runtime_error when it cannot
// be decoded.
GdkPixbuf* load_app_icon();

// Ends the program as the tray's Quit does: the application's run returns and its shutdown
// follows. A main-loop source function, so that the end can wait for the loop.
gboolean quit_program(gpointer unused = nullptr);

class Tray {
 public:
  // Throws std::runtime_error with the reason when the tray cannot be built.
  explicit Tray(MainWindow& main);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // Whether the desktop shows the icon now: a StatusNotifier host has taken the item, or a
  // notification area has embedded the fallback icon.
  bool shown() const;
  MainWindow& main_window() { return main_; }
  // The fallback icon came or went, or changed whether it is embedded.
  void set_fallback_icon(GtkStatusIcon* icon);
  // Looks again once the main loop is idle: moving between the two kinds of icon passes
  // through states in which neither is shown.
  void recheck_soon();

 private:
  static gboolean recheck(gpointer self);

  MainWindow& main_;
  void* indicator_ = nullptr;  // AppIndicator*, kept out of this header
  GtkStatusIcon* fallback_icon_ = nullptr;
  bool was_shown_ = false;
  guint recheck_source_ = 0;
  std::string icon_dir_;
  std::string icon_file_;
};

}  // namespace tonvela::gtk
