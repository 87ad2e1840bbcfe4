#include "download_name.h"

#include "origin.h"

namespace tonvela {

std::optional<std::string> checked_download_name(std::string_view suggested) {
  if (suggested.empty() || suggested.size() > 255 || suggested == "." || suggested == "..") {
    return std::nullopt;
  }
  for (const char c : suggested) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) return std::nullopt;
  }
  return std::string(suggested);
}

std::optional<std::string> free_download_path(
    const std::string& folder, const std::string& name,
    const std::function<bool(const std::string&)>& exists) {
  const std::string base = folder.ends_with('/') ? folder : folder + "/";
  if (!exists(base + name)) return base + name;
  const auto dot = name.rfind('.');
  const bool has_ext = dot != std::string::npos && dot > 0;
  const std::string stem = has_ext ? name.substr(0, dot) : name;
  const std::string ext = has_ext ? name.substr(dot) : "";
  constexpr int kMaxTries = 9999;
  for (int n = 1; n <= kMaxTries; ++n) {
    std::string candidate = base + stem + " (" + std::to_string(n) + ")" + ext;
    if (!exists(candidate)) return candidate;
  }
  return std::nullopt;
}

bool is_own_blob(std::string_view uri) {
  constexpr std::string_view kBlob = "blob:";
  return uri.starts_with(kBlob) && is_own_origin(uri.substr(kBlob.size()));
}

}  // namespace tonvela
