/*
 * Checks how a configured base address becomes the address of ads.json, or nothing when it is
 * refused. One table pairs a base with two results, and the loop calls sponsor_feed_url with
 * loopback HTTP off, then on. HTTPS results are the same both ways.
 */
#include "feed_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tonvela {
namespace {

TEST(SponsorFeedUrl, HttpsAlwaysLoopbackHttpOnlyWhenAllowed) {
  struct Case {
    const char* base;
    std::optional<std::string> shipped;  // allow_loopback_http = false
    std::optional<std::string> test;     // allow_loopback_http = true
  };
  const Case cases[] = {
      {"", std::nullopt, std::nullopt},
      {"https://feed.example.org", "https://feed.example.org/ads.json",
       "https://feed.example.org/ads.json"},
      {"https://feed.example.org/v1/", "https://feed.example.org/v1/ads.json",
       "https://feed.example.org/v1/ads.json"},
      {"https://feed.example.org:8443", "https://feed.example.org:8443/ads.json",
       "https://feed.example.org:8443/ads.json"},
      {"http://127.0.0.1:18642", std::nullopt, "http://127.0.0.1:18642/ads.json"},
      {"http://127.0.0.1/feed/", std::nullopt, "http://127.0.0.1/feed/ads.json"},
      {"http://127.0.0.1.example.com", std::nullopt, std::nullopt},
      {"http://feed.example.org", std::nullopt, std::nullopt},
      {"http://localhost:18642", std::nullopt, std::nullopt},
      {"https://", std::nullopt, std::nullopt},
      {"https:///ads", std::nullopt, std::nullopt},
      {"https://user@evil.example", std::nullopt, std::nullopt},
      {"https://feed.example.org/a b", std::nullopt, std::nullopt},
      {"https://feed.example.org/?x=1", std::nullopt, std::nullopt},
      {"HTTPS://feed.example.org", std::nullopt, std::nullopt},
      {"ftp://feed.example.org", std::nullopt, std::nullopt},
      {"file:///etc/passwd", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    // An empty optional means refusal, so a rejected base must not yield an empty string.
    EXPECT_EQ(sponsor_feed_url(c.base, false), c.shipped);
    EXPECT_EQ(sponsor_feed_url(c.base, true), c.test);
  }
}

}  // namespace
}  // namespace tonvela
