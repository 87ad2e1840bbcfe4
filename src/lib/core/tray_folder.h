// The private folders that hold the tray icon's image while the program runs. Each is named after
// the process that made it, so that one left by a process that has ended (a crash, a kill) can be
// told from one in use and removed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tonvela {

// The name pattern for a new folder of process `pid`, ending in the six X that mkdtemp fills.
std::string tray_folder_template(long pid);

// The process a folder name belongs to, or nothing when the name is not one of these folders.
std::optional<long> tray_folder_owner(std::string_view name);

}  // namespace tonvela
