#include "origin.h"

namespace tonvela {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool is_own_origin(std::string_view uri) {
  const std::string_view scheme = kPageScheme;
  if (!equals_ignoring_ascii_case(uri.substr(0, scheme.size()), scheme)) return false;
  uri.remove_prefix(scheme.size());
  if (!uri.starts_with("://")) return false;
  uri.remove_prefix(3);
  // The authority runs to the path, query or fragment; it must be the host alone, so
  // "app.evil", "app:1" and "app@x" (host x) are other origins.
  return equals_ignoring_ascii_case(uri.substr(0, uri.find_first_of("/?#")), kPageHost);
}

bool is_own_origin(const char* uri) { return uri && is_own_origin(std::string_view(uri)); }

}  // namespace tonvela
