/*
 * Parses a version by cutting parts off its end, build metadata first, then the pre-release, until
 * the three numbers are left. Comparison works on the parsed form and relies on what parsing
 * guarantees, above all that numeric identifiers have no leading zeros.
 */
#include "version_order.h"

#include <algorithm>
#include <charconv>

namespace tonvela {
namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_chars(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
  });
}

// "0" is a number, "01" is not, and a value too large for unsigned long long gives nullopt instead
// of wrapping.
std::optional<unsigned long long> number(std::string_view s) {
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  unsigned long long value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Empty parts are kept, so "1..2" gives three parts, the middle one empty, which the callers'
// checks then refuse. The views point into the memory behind `s`.
std::vector<std::string_view> split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = s.find(separator);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s = s.substr(at + 1);
  }
}

std::strong_ordering compare_identifiers(const std::string& a, const std::string& b) {
  const bool a_num = all_digits(a), b_num = all_digits(b);
  if (a_num && b_num) {
    // Numeric identifiers have no leading zeros, so the longer one is the larger.
    if (a.size() != b.size()) return a.size() <=> b.size();
    // With equal lengths, text order is numeric order, so no conversion is needed.
    return a.compare(b) <=> 0;
  }
  if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  if (text.starts_with('v')) text.remove_prefix(1);
  // The build part goes first because it may itself contain a dash: "1.0.0+a-b" has no
  // pre-release.
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    for (std::string_view id : split(text.substr(plus + 1), '.')) {
      if (!identifier_chars(id)) return std::nullopt;
    }
    text = text.substr(0, plus);
  }
  Version v;
  // The first dash starts the pre-release; later ones belong to its identifiers, as in
  // "1.0.0-x-y".
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    for (std::string_view id : split(text.substr(dash + 1), '.')) {
      if (!identifier_chars(id)) return std::nullopt;
      // number() also refuses a value beyond unsigned long long, so such an identifier fails the
      // whole version.
      if (all_digits(id) && !number(id)) return std::nullopt;  // leading zero
      v.pre_release.emplace_back(id);
    }
    text = text.substr(0, dash);
  }
  const auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  const auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

std::strong_ordering compare_versions(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A release ranks above any pre-release of the same numbers.
  if (a.pre_release.empty() && b.pre_release.empty()) return std::strong_ordering::equal;
  if (a.pre_release.empty()) return std::strong_ordering::greater;
  if (b.pre_release.empty()) return std::strong_ordering::less;
  const std::size_t shared = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < shared; ++i) {
    // The first difference decides: beta.2 comes before beta.10, as 2 has fewer digits.
    if (auto c = compare_identifiers(a.pre_release[i], b.pre_release[i]); c != 0) return c;
  }
  // Reached when the shared identifiers are equal, so "beta" comes before "beta.2".
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace tonvela
