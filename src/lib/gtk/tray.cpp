#include "tray.h"

#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string_view>

#include "manifest.h"
#include "page_events.h"
#include "result.h"
#include "tray_folder.h"

// An indicator that also reacts to clicks on the XEmbed icon it falls back to where no
// StatusNotifier host runs; a StatusNotifier host shows the menu itself on a click.
struct TonvelaIndicator {
  AppIndicator parent;
};
struct TonvelaIndicatorClass {
  AppIndicatorClass parent_class;
};
G_DEFINE_TYPE(TonvelaIndicator, tonvela_indicator, APP_INDICATOR_TYPE)

namespace tonvela::gtk {
namespace {

constexpr const char* kIconResource = "/com/merobin/tonvela/host/icon.png";
constexpr const char* kTrayIconName = "tonvela-tray";
// The tray whose fallback icon the indicator makes; the indicator may fall back while it is
// being constructed, before any per-object data could be attached.
Tray* g_tray = nullptr;

void show_and_focus(MainWindow& main) {
  main.show();
  main.focus();
}

void on_menu_item(GtkMenuItem* item, gpointer data) {
  auto& main = *static_cast<MainWindow*>(data);
  const std::string_view id = gtk_widget_get_name(GTK_WIDGET(item));
  if (id == "open") {
    show_and_focus(main);
  } else if (id == "mini_mode") {
    // The page asks for the window geometry itself; the window is not focused here.
    main.show();
    toggle_page_mini_mode(main.view());
  } else if (id == "quit") {
    // After the tray host's click has been answered, which happens from the main loop too.
    g_idle_add_full(G_PRIORITY_LOW, quit_program, nullptr, nullptr);
  }
}

gboolean on_icon_button(GObject*, GdkEventButton* event, gpointer data) {
  // Press and release of any button bring the window back; double clicks do nothing more.
  if (event->type == GDK_BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE) {
    show_and_focus(*static_cast<MainWindow*>(data));
  }
  return FALSE;  // the indicator still opens its menu
}

void on_tray_changed(GObject*, gpointer, gpointer tray) {
  static_cast<Tray*>(tray)->recheck_soon();
}

GtkWidget* add_item(GtkWidget* menu, const char* id, const char* label, MainWindow& main) {
  GtkWidget* item = gtk_menu_item_new_with_label(label);
  gtk_widget_set_name(item, id);
  g_signal_connect(item, "activate", G_CALLBACK(on_menu_item), &main);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  return item;
}

// Removes the icon folders in `base` that processes which have ended left behind (a crash or a
// kill skips the cleanup at Quit). Folders of running processes, of other users and anything not
// made by this program stay.
void remove_leftover_folders(const char* base) {
  GDir* dir = g_dir_open(base, 0, nullptr);
  if (!dir) return;
  while (const char* name = g_dir_read_name(dir)) {
    const auto owner = tonvela::tray_folder_owner(name);
    if (!owner || *owner == static_cast<long>(getpid())) continue;
    if (kill(static_cast<pid_t>(*owner), 0) == 0 || errno != ESRCH) continue;
    g_autofree char* folder = g_build_filename(base, name, nullptr);
    struct stat st {};
    if (lstat(folder, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) continue;
    g_autofree char* icon =
        g_build_filename(folder, (std::string(kTrayIconName) + ".png").c_str(), nullptr);
    g_unlink(icon);
    g_rmdir(folder);
  }
  g_dir_close(dir);
}

}  // namespace

gboolean quit_program(gpointer) {
  g_application_quit(g_application_get_default());
  return G_SOURCE_REMOVE;
}

GdkPixbuf* load_app_icon() {
  GError* error = nullptr;
  GdkPixbuf* icon = gdk_pixbuf_new_from_resource(kIconResource, &error);
  if (!icon) {
    std::string text = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    throw std::runtime_error("cannot decode the application icon: " + text);
  }
  return icon;
}

Tray::Tray(MainWindow& main) : main_(main) {
  g_object_unref(load_app_icon());  // fails loudly when the compiled-in image is broken

  // The indicator takes an icon name and a folder to look in, not an image: the compiled-in
  // image goes to a private folder of this process, under the user's runtime folder or, where
  // that cannot be written, the cache or temporary folder.
  std::string pattern;
  std::string failures;
  const char* bases[] = {g_get_user_runtime_dir(), g_get_user_cache_dir(), g_get_tmp_dir()};
  for (const char* base : bases) remove_leftover_folders(base);
  for (const char* base : bases) {
    pattern = std::string(base) + "/" + tray_folder_template(getpid());
    if (g_mkdtemp_full(pattern.data(), 0700)) break;
    failures += std::string(failures.empty() ? "" : "; ") + base + ": " + system_error_text(errno);
    pattern.clear();
  }
  if (pattern.empty()) {
    throw std::runtime_error("cannot create a folder for the tray icon (" + failures + ")");
  }
  icon_dir_ = pattern;
  icon_file_ = icon_dir_ + "/" + kTrayIconName + ".png";
  GBytes* bytes = g_resources_lookup_data(kIconResource, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  GError* error = nullptr;
  const bool written =
      bytes && g_file_set_contents(icon_file_.c_str(),
                                   static_cast<const char*>(g_bytes_get_data(bytes, nullptr)),
                                   static_cast<gssize>(g_bytes_get_size(bytes)), &error);
  if (bytes) g_bytes_unref(bytes);
  if (!written) {
    std::string text = error ? error->message : "the icon is missing from the program";
    if (error) g_error_free(error);
    g_rmdir(icon_dir_.c_str());
    throw std::runtime_error("cannot write the tray icon: " + text);
  }

  GtkWidget* menu = gtk_menu_new();
  GtkWidget* open = add_item(menu, "open", "Open", main);
  add_item(menu, "mini_mode", "Mini Mode", main);
  add_item(menu, "quit", "Quit", main);
  gtk_widget_show_all(menu);

  g_tray = this;
  const std::string id(kIdentifier);
  auto* indicator = static_cast<AppIndicator*>(
      g_object_new(tonvela_indicator_get_type(), "id", id.c_str(), "category", "ApplicationStatus",
                   "icon-theme-path", icon_dir_.c_str(), "icon-name", kTrayIconName, nullptr));
  indicator_ = indicator;
  app_indicator_set_title(indicator, std::string(kProductName).c_str());
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  // A middle click on a StatusNotifier item is the one click the item receives itself.
  app_indicator_set_secondary_activate_target(indicator, open);
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  g_signal_connect(indicator, APP_INDICATOR_SIGNAL_CONNECTION_CHANGED, G_CALLBACK(on_tray_changed),
                   this);
  main.set_tray_shown_query([this] { return shown(); });
  was_shown_ = shown();
}

bool Tray::shown() const {
  gboolean connected = FALSE, embedded = FALSE;
  if (indicator_) g_object_get(indicator_, "connected", &connected, nullptr);
  if (fallback_icon_) g_object_get(fallback_icon_, "embedded", &embedded, nullptr);
  return connected || embedded;
}

void Tray::set_fallback_icon(GtkStatusIcon* icon) {
  fallback_icon_ = icon;
  if (icon) g_signal_connect(icon, "notify::embedded", G_CALLBACK(on_tray_changed), this);
  recheck_soon();
}

void Tray::recheck_soon() {
  if (recheck_source_ == 0) recheck_source_ = g_idle_add(recheck, this);
}

gboolean Tray::recheck(gpointer data) {
  auto* self = static_cast<Tray*>(data);
  self->recheck_source_ = 0;
  const bool now = self->shown();
  if (self->was_shown_ && !now) self->main_.on_tray_lost();
  self->was_shown_ = now;
  return G_SOURCE_REMOVE;
}

Tray::~Tray() {
  main_.set_tray_shown_query(nullptr);
  if (recheck_source_ != 0) g_source_remove(recheck_source_);
  if (fallback_icon_) g_signal_handlers_disconnect_by_data(fallback_icon_, this);
  g_tray = nullptr;
  if (indicator_) {
    g_object_unref(static_cast<GObject*>(indicator_));
    indicator_ = nullptr;
  }
  if (!icon_file_.empty()) g_unlink(icon_file_.c_str());
  if (!icon_dir_.empty()) g_rmdir(icon_dir_.c_str());
}

}  // namespace tonvela::gtk

namespace {

GtkStatusIcon* fallback_with_clicks(AppIndicator* indicator) {
  auto* parent = APP_INDICATOR_CLASS(tonvela_indicator_parent_class);
  GtkStatusIcon* icon = parent->fallback ? parent->fallback(indicator) : nullptr;
  auto* tray = tonvela::gtk::g_tray;
  if (icon && tray) {
    auto* main = &tray->main_window();
    g_object_set(icon, "tooltip-text", std::string(tonvela::kProductName).c_str(), nullptr);
    g_signal_connect(icon, "button-press-event", G_CALLBACK(tonvela::gtk::on_icon_button), main);
    g_signal_connect(icon, "button-release-event", G_CALLBACK(tonvela::gtk::on_icon_button), main);
    tray->set_fallback_icon(icon);
  }
  return icon;
}

// A StatusNotifier host appeared: the fallback icon goes.
void unfallback(AppIndicator* indicator, GtkStatusIcon* icon) {
  if (auto* tray = tonvela::gtk::g_tray) {
    g_signal_handlers_disconnect_by_data(icon, tray);
    tray->set_fallback_icon(nullptr);
  }
  auto* parent = APP_INDICATOR_CLASS(tonvela_indicator_parent_class);
  if (parent->unfallback) parent->unfallback(indicator, icon);
}

}  // namespace

static void tonvela_indicator_class_init(TonvelaIndicatorClass* klass) {
  APP_INDICATOR_CLASS(klass)->fallback = fallback_with_clicks;
  APP_INDICATOR_CLASS(klass)->unfallback = unfallback;
}

static void tonvela_indicator_init(TonvelaIndicator*) {}
