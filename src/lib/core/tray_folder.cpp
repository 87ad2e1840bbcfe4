/*
 * Writes and reads one name form, prefix, process number, dash, six characters, so the two
 * functions must change together.
 */
#include "tray_folder.h"

#include <charconv>

namespace tonvela {
namespace {

constexpr std::string_view kPrefix = "tonvela-tray-";
constexpr std::size_t kUniquePart = 6;  // what mkdtemp puts in place of XXXXXX

}  // namespace

std::string tray_folder_template(long pid) {
  return std::string(kPrefix) + std::to_string(pid) + "-" + std::string(kUniquePart, 'X');
}

std::optional<long> tray_folder_owner(std::string_view name) {
  if (!name.starts_with(kPrefix)) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  const std::size_t dash = name.find('-');
  // "412-abcdef" after the prefix has its dash at 3, and 10 - 3 - 1 leaves the six characters
  // required.
  if (dash == 0 || dash == std::string_view::npos || name.size() - dash - 1 != kUniquePart) {
    return std::nullopt;
  }
  long pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
  // Parsing must stop exactly at the dash, which refuses "12x".
  if (error != std::errc{} || end != name.data() + dash || pid <= 0) return std::nullopt;
  return pid;
}

}  // namespace tonvela
