#include "download_name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tonvela {
namespace {

TEST(DownloadName, AcceptsOnlyPlainFileNames) {
  struct Case {
    std::string name;
    bool ok;
  };
  const Case cases[] = {
      {"tonvela-sessions-2026-01-05.csv", true},
      {"résumé (1).csv", true},
      {".hidden", true},
      {"", false},
      {".", false},
      {"..", false},
      {"../escape.csv", false},
      {"/etc/passwd", false},
      {"a\\b.csv", false},
      {"line\nbreak.csv", false},
      {std::string("nul\0x", 5), false},
      {std::string(255, 'a'), true},
      {std::string(256, 'a'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(checked_download_name(c.name).has_value(), c.ok);
  }
}

TEST(DownloadName, NeverOverwritesAnExistingFile) {
  struct Case {
    std::string name;
    std::set<std::string> taken;
    std::string expected;
  };
  const Case cases[] = {
      {"a.csv", {}, "/d/a.csv"},
      {"a.csv", {"/d/a.csv"}, "/d/a (1).csv"},
      {"a.csv", {"/d/a.csv", "/d/a (1).csv"}, "/d/a (2).csv"},
      {"a.b.csv", {"/d/a.b.csv"}, "/d/a.b (1).csv"},
      {"README", {"/d/README"}, "/d/README (1)"},
      {".profile", {"/d/.profile"}, "/d/.profile (1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got =
        free_download_path("/d", c.name, [&](const std::string& p) { return c.taken.contains(p); });
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.expected);
  }
}

TEST(DownloadName, GivesUpWhenEveryNameIsTaken) {
  EXPECT_FALSE(free_download_path("/d/", "a.csv", [](const std::string&) { return true; }));
}

TEST(DownloadName, OwnBlobsOnly) {
  EXPECT_TRUE(is_own_blob("blob:tonvela://app/3f2a-11"));
  EXPECT_FALSE(is_own_blob("tonvela://app/x.csv"));
  EXPECT_FALSE(is_own_blob("blob:https://evil.example/3f2a"));
  EXPECT_FALSE(is_own_blob("blob:tonvela://app.evil/3f2a"));
  EXPECT_FALSE(is_own_blob("https://example.com/file.csv"));
}

}  // namespace
}  // namespace tonvela
