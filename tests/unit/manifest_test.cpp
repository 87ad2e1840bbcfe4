#include "core/manifest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace tonvela {
namespace {

TEST(Manifest, VersionComesFromTheVersionFile) {
  std::ifstream in(std::string(TONVELA_SOURCE_DIR) + "/VERSION");
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(kVersion, line);
}

TEST(Manifest, AllowListHoldsOnlyWhatThePageMayCall) {
  for (const char* granted :
       {"get_config", "save_config", "set_always_on_top", "set_mini_mode", "opener.open_url",
        "clipboard.write_text", "downloads.save_text", "sponsors.fetch_feed", "shortcut.register",
        "shortcut.unregister_all", "updater.check", "updater.download_and_install",
        "process.relaunch"}) {
    EXPECT_TRUE(is_granted(granted)) << granted;
  }
  for (const char* refused :
       {"", "window.start_dragging", "window.set_position", "window.set_min_size",
        "window.minimize", "fs.read_file", "get_config ", "GET_CONFIG", "opener.open_path",
        "shell.execute", "clipboard.read_text"}) {
    EXPECT_FALSE(is_granted(refused)) << refused;
  }
  EXPECT_TRUE(kUpdateEndpoint.starts_with("https://"));
  EXPECT_NE(kUpdateEndpoint.find("/{{target}}/{{arch}}/{{current_version}}"),
            std::string_view::npos);
}

}  // namespace
}  // namespace tonvela
