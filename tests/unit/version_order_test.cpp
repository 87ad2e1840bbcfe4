/*
 * Checks which texts parse_version accepts and how compare_versions ranks the results. Ordering
 * cases pass through must_parse, so a text that fails to parse is reported by name, while refusals
 * query parse_version directly. The tests share no state.
 */
#include "core/version_order.h"

#include <gtest/gtest.h>

#include <vector>

namespace tonvela {
namespace {

// EXPECT_TRUE does not stop the test, so the default Version stands in for an empty result; a
// mismatch reported after that may only be a consequence.
Version must_parse(const char* text) {
  const auto v = parse_version(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v.value_or(Version{});
}

TEST(VersionOrder, AscendingChainAsSemanticVersioningOrdersIt) {
  // Each is older than every one after it.
  const std::vector<const char*> chain = {
      "0.9.9",         "1.0.0-alpha",
      "1.0.0-alpha.1", "1.0.0-alpha.beta",
      "1.0.0-beta",    "1.0.0-beta.2",
      "1.0.0-beta.11", "1.0.0-rc.1",
      "1.0.0",         "1.0.4-rc.1",
      "1.0.4",         "1.0.5",
      "1.0.10",        "1.2.0",
      "1.10.0",        "2.0.0",
      "10.0.0",        "18446744073709551615.0.0",
  };
  for (std::size_t i = 0; i < chain.size(); ++i) {
    for (std::size_t j = 0; j < chain.size(); ++j) {
      const auto order = compare_versions(must_parse(chain[i]), must_parse(chain[j]));
      // Positions supply the expected order: "1.0.5" at 11 against "1.0.10" at 12 must give less,
      // the swapped pair greater, and i == j equal. New entries must therefore go in at their
      // rank.
      EXPECT_EQ(order, i <=> j) << chain[i] << " vs " << chain[j];
    }
  }
}

TEST(VersionOrder, BuildMetadataAndALeadingVDoNotCount) {
  const std::pair<const char*, const char*> equal[] = {
      {"1.0.4+build.7", "1.0.4"},
      {"1.0.4+a", "1.0.4+b"},
      {"v1.0.4", "1.0.4"},
      {"1.0.0-rc.1+exp.sha.5114f85", "1.0.0-rc.1"},
  };
  for (const auto& [a, b] : equal) {
    EXPECT_EQ(compare_versions(must_parse(a), must_parse(b)), std::strong_ordering::equal)
        << a << " vs " << b;
  }
}

TEST(VersionOrder, RefusesTextsThatAreNotVersions) {
  // 18446744073709551616 is one past the largest 64-bit unsigned value, which the chain above
  // accepts.
  for (const char* text :
       {"",       "1",         "1.0",       "1.0.4.0",  "01.0.0",
        "1.00.0", "1.0.04",    "1.0.0-",    "1.0.0-01", "1.0.0-a..b",
        "1.0.0+", "1.0.0-a_b", "1.0.0+x y", " 1.0.0",   "1.0.0 ",
        "V1.0.0", "vv1.0.0",   "1.-1.0",    "1.0.x",    "18446744073709551616.0.0",
        "latest"}) {
    // The quotes keep empty text and outer spaces visible in a failure.
    EXPECT_FALSE(parse_version(text).has_value()) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace tonvela
