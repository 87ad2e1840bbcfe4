/*
 * Puts the page's commands into effect by handing each to the window, the shortcut grabs, the
 * updater or a free function of this folder. `Shell` keeps only references and the relaunch
 * function, so state such as the bound keys or a found update lives in those units. Callbacks are
 * moved on unchanged, and whoever receives one decides when it is answered.
 */
#include "shell.h"

#include <utility>

#include "downloads.h"
#include "feed.h"
#include "opener.h"

namespace tonvela::gtk {

Shell::Shell(MainWindow& main, GlobalShortcuts& shortcuts, Updater& updater,
             std::function<Status()> relaunch)
    : main_(main), shortcuts_(shortcuts), updater_(updater), relaunch_(std::move(relaunch)) {}

void Shell::open_url(const std::string& url, std::function<void(Status)> done) {
  // The qualification is needed: a plain `open_url` would find this method itself and hide the
  // free function of the namespace.
  gtk::open_url(main_.window(), url, std::move(done));
}

void Shell::write_clipboard(const std::string& text) {
  // The clipboard of the window's display: what the user pastes elsewhere.
  gtk_clipboard_set_text(
      gtk_widget_get_clipboard(GTK_WIDGET(main_.window()), GDK_SELECTION_CLIPBOARD), text.c_str(),
      static_cast<gint>(text.size()));
}

Result<std::string> Shell::save_download(const std::string& name, const std::string& text) {
  return save_text_download(name, text);
}

void Shell::fetch_feed(std::function<void(Result<std::optional<std::string>>)> done) {
  fetch_sponsor_feed(std::move(done));
}

Status Shell::register_shortcut(const std::string& accelerator) {
  return shortcuts_.register_shortcut(accelerator);
}

void Shell::unregister_shortcuts() { shortcuts_.unregister_all(); }

void Shell::check_update(std::function<void(Result<std::string>)> done) {
  updater_.check(std::move(done));
}

void Shell::install_update(std::function<void(Status)> done) {
  updater_.download_and_install(std::move(done));
}

Status Shell::relaunch() { return relaunch_(); }

}  // namespace tonvela::gtk
