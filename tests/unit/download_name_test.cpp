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
      {"notes.TXT", true},
      // Hidden files are what the shell and the desktop run at start.
      {".hidden.csv", false},
      {".bash_profile", false},
      {".xsessionrc", false},
      // Only the kinds the page exports.
      {"evil.desktop", false},
      {"run.sh", false},
      {"sessions", false},
      {"sessions.csv.desktop", false},
      // Format characters: U+202E turns "evil\u202Evsc.desktop" into "evilpotksed.csv" on
      // screen; the others are alike, or invisible.
      {"evil\u202Evsc.desktop", false},
      {"a\u202Eb.csv", false},
      {"a\u200Eb.csv", false},
      {"a\u2066b.csv", false},
      {"a\u2069b.csv", false},
      {"\uFEFFa.csv", false},
      {"a\u00ADb.csv", false},
      {"a\U000E0041b.csv", false},
      {"a\u0085b.csv", false},                 // a C1 control
      {"\u05E9\u05DC\u05D5\u05DD.csv", true},  // right-to-left letters are fine
      // Names that Windows and some file managers quietly trim.
      {"a.csv ", false},
      {"a.csv.", false},
      // Not UTF-8.
      {"a\xff.csv", false},
      {"a\xc3.csv", false},
      {"a\xc0\xaf.csv", false},
      {"a\xed\xa0\x80.csv", false},
      {"", false},
      {".", false},
      {"..", false},
      {"../escape.csv", false},
      {"/etc/passwd", false},
      {"/etc/x.csv", false},
      {"a/../escape.csv", false},
      {"a\\b.csv", false},
      {"line\nbreak.csv", false},
      {std::string("nul\0x.csv", 9), false},
      {std::string(251, 'a') + ".csv", true},
      {std::string(252, 'a') + ".csv", false},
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
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(*got, c.expected);
  }
}

// Without a download folder of its own (no user-dirs.dirs, or one that names the home folder)
// files went into the home folder itself.
TEST(DownloadName, FolderIsNeverTheHomeFolder) {
  const struct {
    const char* xdg;
    std::string folder;
  } cases[] = {
      {"/home/u/Downloads", "/home/u/Downloads"},
      {"/data/incoming", "/data/incoming"},
      {nullptr, "/home/u/Downloads"},
      {"", "/home/u/Downloads"},
      {"/home/u", "/home/u/Downloads"},
      {"/home/u/", "/home/u/Downloads"},
      {"/home/u/.", "/home/u/Downloads"},
      {"/home//u", "/home/u/Downloads"},
      {"Downloads", "/home/u/Downloads"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(download_folder(c.xdg, "/home/u"), c.folder) << (c.xdg ? c.xdg : "(none)");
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
