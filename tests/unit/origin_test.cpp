#include "core/origin.h"

#include <gtest/gtest.h>

#include <string>

namespace tonvela {
namespace {

// An origin is scheme, host and port: only tonvela://app with no port is ours, whatever follows.
TEST(Origin, OnlyTheSchemeAndHostOfThePage) {
  const struct {
    const char* uri;
    bool own;
  } cases[] = {
      {"tonvela://app", true},
      {"tonvela://app/", true},
      {"tonvela://app/index.html", true},
      {"tonvela://app?x", true},
      {"tonvela://app#x", true},
      {"tonvela://APP/", true},  // scheme and host are case-insensitive
      {"TONVELA://App", true},
      {"tonvela://app.evil", false},
      {"tonvela://app.evil/", false},
      {"tonvela://appx", false},
      {"tonvela://ap", false},
      {"tonvela://app:1", false},
      {"tonvela://app:1/", false},
      {"tonvela://app@x", false},  // user part "app", host x
      {"tonvela://x@app/", false},
      {"tonvela:///", false},  // no host
      {"tonvela://", false},
      {"tonvela:app", false},
      {"tonvela:/app/", false},
      {"tonvelax://app/", false},
      {"xtonvela://app/", false},
      {"http://app", false},
      {"https://app/", false},
      {"file:///", false},
      {"about:blank", false},
      {" tonvela://app/", false},
      {"tonvela://%61pp/", false},
      {"", false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.uri);
    EXPECT_EQ(is_own_origin(tc.uri), tc.own);
    EXPECT_EQ(is_own_origin(std::string_view(tc.uri)), tc.own);
  }
  EXPECT_FALSE(is_own_origin(static_cast<const char*>(nullptr)));
}

}  // namespace
}  // namespace tonvela
