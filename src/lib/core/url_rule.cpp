#include "url_rule.h"

#include <string>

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

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A header name of a mail link, percent-decoded and in lower case ("%41ttach" is "attach").
std::string header_name(std::string_view field) {
  std::string name;
  for (std::size_t i = 0; i < field.size() && field[i] != '='; ++i) {
    char c = field[i];
    if (c == '%' && i + 2 < field.size() && hex_value(field[i + 1]) >= 0 &&
        hex_value(field[i + 2]) >= 0) {
      c = static_cast<char>(hex_value(field[i + 1]) * 16 + hex_value(field[i + 2]));
      i += 2;
    }
    name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return name;
}

// Some mail programs attach a local file named by the link; a link from the page must not be
// able to send the user's files.
bool mail_link_attaches(std::string_view url) {
  const std::size_t query = url.find('?');
  if (query == std::string_view::npos) return false;
  std::string_view rest = url.substr(query + 1);
  for (;;) {
    const std::size_t end = rest.find('&');
    const std::string name = header_name(rest.substr(0, end));
    if (name == "attach" || name == "attachment") return true;
    if (end == std::string_view::npos) return false;
    rest.remove_prefix(end + 1);
  }
}

}  // namespace

bool url_allowed(std::string_view url) {
  if (matches(url, "mailto:")) return !mail_link_attaches(url);
  return matches(url, "tel:") || matches(url, "http://") || matches(url, "https://");
}

}  // namespace tonvela
