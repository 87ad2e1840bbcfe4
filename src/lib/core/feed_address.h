// Where the recommendation feed is asked for, and how much of an answer is read.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tonvela {

inline constexpr std::chrono::milliseconds kFeedTimeout{5000};
// A feed is a few records; anything larger is not one and is not read to its end.
inline constexpr std::size_t kMaxFeedBytes = 256 * 1024;

// The feed document's address under the service's base address: nullopt when the base is
// empty (no request; the page keeps its built-in feed) or not allowed. Allowed are https
// addresses with a host, and, only when `allow_loopback_http`, http on 127.0.0.1 (test builds
// point at a local server). A trailing slash of the base is not doubled.
std::optional<std::string> sponsor_feed_url(std::string_view base, bool allow_loopback_http);

}  // namespace tonvela
