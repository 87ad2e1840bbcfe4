// The page's own origin: the one place that says which addresses are the application's page.
#pragma once

#include <string_view>

namespace tonvela {

// The page is served from tonvela://app, a scheme only this program answers.
inline constexpr const char* kPageScheme = "tonvela";
inline constexpr std::string_view kPageHost = "app";

// True for addresses of the origin tonvela://app: that scheme and host, no port and no user
// part, then any path, query or fragment. Scheme and host compare without regard to the case
// of ASCII letters, as every origin comparison does; nothing else is normalised, so an address
// in any other form is not ours.
bool is_own_origin(std::string_view uri);
// The same for the nullable addresses a web view hands out; null is no origin.
bool is_own_origin(const char* uri);

}  // namespace tonvela
