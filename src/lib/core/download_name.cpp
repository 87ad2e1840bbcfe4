/*
 * Vets a suggested download name, picks the folder, and looks for a path there that the caller's
 * test reports as unused. The name check decodes the text one code point at a time, so characters
 * are judged by value and malformed UTF-8 is refused on the way. Nothing here creates a file:
 * whether a path is taken is known only through the callback. free_download_path joins folder and
 * name as given, so the name check belongs before it.
 */
#include "download_name.h"

#include <filesystem>

#include "origin.h"

namespace tonvela {
namespace {

// Unicode's format characters (general category Cf): invisible, and some of them reorder what is
// shown, so "evil\u202Evsc.desktop" shows as "evilpotksed.csv".
constexpr std::pair<char32_t, char32_t> kFormatCharacters[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

bool is_format_character(char32_t c) {
  for (const auto& [first, last] : kFormatCharacters) {
    if (c >= first && c <= last) return true;
  }
  return false;
}

// The next code point of well-formed UTF-8 at `at`, which moves past it; nullopt for anything
// else (stray bytes, overlong forms, surrogates).
std::optional<char32_t> next_code_point(std::string_view s, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  // Leads from 0x80 to 0xC1 give -1: they are continuation bytes, or 0xC0 and 0xC1, which could
  // only begin an overlong form.
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
  if (extra < 0 || lead > 0xF4 || at + static_cast<std::size_t>(extra) >= s.size()) {
    return std::nullopt;
  }
  // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three extra bytes.
  // For E2 80 AE, c goes 0x2, 0x80, 0x202E.
  char32_t c = lead & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    const unsigned char b = byte(at + i);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  // Indexed by extra; a value below its entry was written with too many bytes. E0 80 AF decodes to
  // 0x2F, a slash, and is refused as below 0x800.
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  at += static_cast<std::size_t>(extra) + 1;
  return c;
}

// Only s is folded, and only its ASCII letters, so suffix must be given in lower case.
bool ends_with_lower(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    const char c = s[s.size() - suffix.size() + i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != suffix[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> checked_download_name(std::string_view suggested) {
  if (suggested.empty() || suggested.size() > 255 || suggested.starts_with('.') ||
      suggested.ends_with('.') || suggested.ends_with(' ')) {
    return std::nullopt;
  }
  if (!ends_with_lower(suggested, ".csv") && !ends_with_lower(suggested, ".txt")) {
    return std::nullopt;
  }
  for (std::size_t at = 0; at < suggested.size();) {
    const auto c = next_code_point(suggested, at);
    if (!c || *c == '/' || *c == '\\' || *c < 0x20 || (*c >= 0x7f && *c < 0xa0) ||
        is_format_character(*c)) {
      return std::nullopt;
    }
  }
  return std::string(suggested);
}

std::string download_folder(const char* xdg_download, const std::string& home) {
  namespace fs = std::filesystem;
  // Makes paths comparable: a trailing slash leaves an empty file name, so /home/u/ and /home/u
  // both become /home/u.
  const auto plain = [](const fs::path& p) {
    fs::path normal = p.lexically_normal();
    return normal.has_filename() ? normal : normal.parent_path();
  };
  if (xdg_download && *xdg_download && fs::path(xdg_download).is_absolute() &&
      plain(xdg_download) != plain(home)) {
    return xdg_download;
  }
  return (fs::path(home) / "Downloads").string();
}

Result<std::string> free_download_path(const std::string& folder, const std::string& name,
                                       const std::function<bool(const std::string&)>& exists) {
  const std::string base = folder.ends_with('/') ? folder : folder + "/";
  if (!exists(base + name)) return base + name;
  // Only the last dot splits the name: a.b.csv is tried next as a.b (1).csv.
  const auto dot = name.rfind('.');
  const bool has_ext = dot != std::string::npos && dot > 0;
  const std::string stem = has_ext ? name.substr(0, dot) : name;
  const std::string ext = has_ext ? name.substr(dot) : "";
  constexpr int kMaxTries = 9999;
  for (int n = 1; n <= kMaxTries; ++n) {
    std::string candidate = base + stem + " (" + std::to_string(n) + ")" + ext;
    if (!exists(candidate)) return candidate;
  }
  return Error{"no free file name for " + name};
}

bool is_own_blob(std::string_view uri) {
  constexpr std::string_view kBlob = "blob:";
  return uri.starts_with(kBlob) && is_own_origin(uri.substr(kBlob.size()));
}

}  // namespace tonvela
