// Where a file the page hands over for download is saved: its name checked, and a free name
// found beside existing files so that nothing the user has is overwritten.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tonvela {

// The page's suggested name when it is one plain file name: not empty, not "." or "..", no
// path separator, no control character, at most 255 bytes. Anything else is refused.
std::optional<std::string> checked_download_name(std::string_view suggested);

// `folder`/`name` when `exists` says that path is free, else the first free of
// "stem (1).ext", "stem (2).ext", … (the extension is what follows the last dot, a leading
// dot not counting). nullopt when no free name is found within a bound.
std::optional<std::string> free_download_path(
    const std::string& folder, const std::string& name,
    const std::function<bool(const std::string&)>& exists);

// True for the blob addresses our own page creates: "blob:" followed by an address of our
// origin.
bool is_own_blob(std::string_view uri);

}  // namespace tonvela
