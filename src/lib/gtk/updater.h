// The self-updater: asks the update server whether a newer version is published, and
// downloads, verifies and installs it over the running executable.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "result.h"
#include "update_check.h"

namespace tonvela::gtk {

class Updater {
 public:
  // Each `done` runs on the main loop, once.
  using CheckDone = std::function<void(Result<std::string>)>;
  using InstallDone = std::function<void(Status)>;

  // The page's update record as JSON text, or null for no update. With no update service in
  // the build, or for a program installed by the package manager, nothing is asked. A failed
  // check is an error; it forgets an update found before.
  void check(CheckDone done);
  // Installs the update the last check found: downloaded over https, its signature checked
  // against the build's key, then written over the running executable. Refused, with nothing
  // written, when there is no such update, the signature does not verify or the folder cannot
  // be written. One install at a time.
  void download_and_install(InstallDone done);

 private:
  std::optional<UpdateFound> pending_;
  bool installing_ = false;
};

}  // namespace tonvela::gtk
