// Where a file the page hands over for download is saved: its name checked, and a free name
// found beside existing files so that nothing the user has is overwritten.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace tonvela {

// The page's suggested name when it is one plain file name of a kind the page exports: UTF-8
// text of at most 255 bytes, no path separator, no control or format character (such as the
// direction marks that can hide a real extension), not beginning with a dot (a hidden file,
// as start-up files are), not ending in a space or a dot, and ending in ".csv" or ".txt" (in
// any case). Anything else is refused.
std::optional<std::string> checked_download_name(std::string_view suggested);

// The folder downloads go to: the desktop's download folder when one is set apart from the home
// folder, else "Downloads" in the home folder. `xdg_download` is what the desktop names (nullptr
// for none); a relative one does not count.
std::string download_folder(const char* xdg_download, const std::string& home);

// `folder`/`name` when `exists` says that path is free, else the first free of
// "stem (1).ext", "stem (2).ext", … (the extension is what follows the last dot, a leading
// dot not counting). An error when no free name is found within a bound.
Result<std::string> free_download_path(const std::string& folder, const std::string& name,
                                       const std::function<bool(const std::string&)>& exists);

// True for the blob addresses our own page creates: "blob:" followed by an address of our
// origin.
bool is_own_blob(std::string_view uri);

}  // namespace tonvela
