// Tonvela host: the main window with the compiled-in page, its command bridge and the tray.
// The process runs until the tray's Quit.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "bridge.h"
#include "config.h"
#include "main_window.h"
#include "manifest.h"
#include "page_scheme.h"
#include "tray.h"

namespace {

int fatal(const std::string& text) {
  std::fprintf(stderr, "tonvela: cannot start: %s\n", text.c_str());
  return 1;
}

// The session ending (logout, shutdown) ends the program like Quit, so the tray icon and its
// image file go away too.
gboolean on_terminate(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

#ifdef TONVELA_AUTOMATION
// WebDriver sessions drive the one main view; the program never opens a second one.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer main) {
  return static_cast<tonvela::gtk::MainWindow*>(main)->view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer main) {
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(std::string(tonvela::kVersion).c_str(), "%u.%u.%u", &major, &minor, &micro);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(tonvela::kProductName).c_str());
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), main);
}
#endif

// Builds the window, bridge and tray, then runs the event loop until Quit. Throws on a
// start-up failure.
void run(bool automation) {
  WebKitWebContext* context = webkit_web_context_get_default();
  tonvela::gtk::register_page_scheme(context);
#ifdef TONVELA_AUTOMATION
  webkit_web_context_set_automation_allowed(context, TRUE);
#endif

  tonvela::gtk::MainWindow main_window(context, automation);
#ifdef TONVELA_AUTOMATION
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &main_window);
#endif
  GdkPixbuf* icon = tonvela::gtk::load_app_icon();
  gtk_window_set_default_icon(icon);
  g_object_unref(icon);
  if (!tonvela::gtk::install_bridge(main_window)) {
    throw std::runtime_error("cannot register the page's command bridge");
  }
  main_window.load_page();

  const tonvela::UserConfig saved = tonvela::load_config();
  main_window.restore_saved_corner(saved.window_x, saved.window_y);
  tonvela::gtk::Tray tray(main_window);
  main_window.show_initially();
  g_unix_signal_add(SIGTERM, on_terminate, nullptr);
  g_unix_signal_add(SIGINT, on_terminate, nullptr);

  gtk_main();  // ends only through the tray's Quit
}

}  // namespace

int main(int argc, char** argv) {
  bool automation = false;
#ifdef TONVELA_AUTOMATION
  // WebKitWebDriver starts the program with this argument; the shipped build has none.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) automation = true;
  }
#endif

  // Wayland forbids placing windows; XWayland allows it.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) return fatal("no X11 display could be opened");
  g_set_application_name(std::string(tonvela::kProductName).c_str());

  // Held past the tray's end so that what the tray last sent (the answer to the Quit click,
  // the item's removal) can be flushed: the last reference going away would drop it.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  try {
    run(automation);
  } catch (const std::exception& error) {
    return fatal(error.what());
  }
  if (bus) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
  }
  return 0;
}
