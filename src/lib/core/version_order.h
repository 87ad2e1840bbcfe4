// Semantic-version texts ("1.0.4", "2.0.0-beta.2+build.7") and their precedence order.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonvela {

struct Version {
  unsigned long long major = 0, minor = 0, patch = 0;
  // Dot-separated pre-release identifiers; empty for a release. Build metadata is dropped: it
  // takes no part in the order.
  std::vector<std::string> pre_release;
};

// MAJOR.MINOR.PATCH with optional "-pre.release" and "+build" parts, as semantic versioning
// writes them (no leading zeros in numbers, identifiers of [0-9A-Za-z-]). One leading "v" is
// allowed, as release pages often write it. nullopt for anything else.
std::optional<Version> parse_version(std::string_view text);

// Precedence: numbers first; a pre-release comes before its release; pre-release identifiers
// compare one by one, numbers numerically and below words, words in ASCII order, and a longer
// list wins when all shared identifiers are equal.
std::strong_ordering compare_versions(const Version& a, const Version& b);

}  // namespace tonvela
