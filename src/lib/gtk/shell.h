// The shell facilities the page's commands use, on this desktop: each one is handed to the unit
// that does the work, so the command table stays free of the toolkit.
#pragma once

#include <functional>

#include "commands.h"
#include "main_window.h"
#include "shortcuts.h"
#include "updater.h"

namespace tonvela::gtk {

class Shell final : public ShellPort {
 public:
  // All must outlive the main view, whose page calls the commands. `relaunch` starts the program
  // again in this process and returns only when it cannot.
  Shell(MainWindow& main, GlobalShortcuts& shortcuts, Updater& updater,
        std::function<Status()> relaunch);

  void open_url(const std::string& url, std::function<void(Status)> done) override;
  void write_clipboard(const std::string& text) override;
  Result<std::string> save_download(const std::string& name, const std::string& text) override;
  void fetch_feed(std::function<void(Result<std::optional<std::string>>)> done) override;
  Status register_shortcut(const std::string& accelerator) override;
  void unregister_shortcuts() override;
  void check_update(std::function<void(Result<std::string>)> done) override;
  void install_update(std::function<void(Status)> done) override;
  Status relaunch() override;

 private:
  MainWindow& main_;
  GlobalShortcuts& shortcuts_;
  Updater& updater_;
  std::function<Status()> relaunch_;
};

}  // namespace tonvela::gtk
