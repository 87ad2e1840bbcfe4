#include "url_rule.h"

namespace tonvela {
namespace {

bool is_word(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// ECMAScript '.' accepts every character but the line terminators \n, \r, U+2028 and U+2029.
bool starts_with_dot_char(std::string_view s) {
  if (s.empty() || s[0] == '\n' || s[0] == '\r') return false;
  return !(s.starts_with("\xE2\x80\xA8") || s.starts_with("\xE2\x80\xA9"));
}

// prefix \w+ .+ with no end anchor: one word character right after the prefix and one more
// character that '.' accepts are enough, because \w+ may stop after its first character.
bool matches(std::string_view url, std::string_view prefix) {
  if (!url.starts_with(prefix)) return false;
  std::string_view rest = url.substr(prefix.size());
  return !rest.empty() && is_word(static_cast<unsigned char>(rest[0])) &&
         starts_with_dot_char(rest.substr(1));
}

}  // namespace

bool url_allowed(std::string_view url) {
  return matches(url, "mailto:") || matches(url, "tel:") || matches(url, "http://") ||
         matches(url, "https://");
}

}  // namespace tonvela
