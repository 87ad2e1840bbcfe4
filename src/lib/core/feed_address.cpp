/*
 * Builds the feed document's address from a configured base by checks on the text alone: first its
 * characters, then its scheme, then what follows the scheme.
 */
#include "feed_address.h"

namespace tonvela {
namespace {

// Refusing '?' and '#' keeps the path appended later a path, and refusing '@' keeps out a user
// part that could pose as the host.
bool plain_address_text(std::string_view s) {
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f || c == '\\' || c == '?' || c == '#' || c == '@') return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> sponsor_feed_url(std::string_view base, bool allow_loopback_http) {
  if (base.empty() || !plain_address_text(base)) return std::nullopt;
  constexpr std::string_view kHttps = "https://";
  constexpr std::string_view kLoopback = "http://127.0.0.1";
  std::string_view rest;
  if (base.starts_with(kHttps)) {
    rest = base.substr(kHttps.size());
  } else if (allow_loopback_http && base.starts_with(kLoopback)) {
    rest = base.substr(kLoopback.size());
    // Only a port or a path may follow, never more host name ("127.0.0.1.example.com").
    if (!rest.empty() && rest.front() != ':' && rest.front() != '/') return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (base.starts_with(kHttps) && (rest.empty() || rest.front() == '/' || rest.front() == ':')) {
    return std::nullopt;
  }
  // The https base has host text by now, so this loop stops before the scheme's own slashes;
  // "/x//" at the end becomes "/x/ads.json".
  std::string url(base);
  while (url.ends_with('/')) url.pop_back();
  return url + "/ads.json";
}

}  // namespace tonvela
