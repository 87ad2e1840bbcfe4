// The program's own executable: where it lies, and replacing it with a new one in one step.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tonvela {

// The path of the running executable as the system saw it at the first call. Call it early:
// once the file has been replaced, the system names the old file as deleted.
const std::string& running_executable();

// Puts `content` at `path` as an executable: writes it to a new file in the same folder,
// flushes it to disk, sets mode 0755 and renames it over `path`, so that `path` is at every
// moment either the old file or the whole new one. On failure `path` is unchanged, nothing is
// left behind, and the text names what failed with the system's error text.
std::optional<std::string> replace_executable(const std::string& path, std::string_view content);

}  // namespace tonvela
