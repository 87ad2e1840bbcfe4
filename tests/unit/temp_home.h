// A private HOME and XDG_CONFIG_HOME per test, so no test touches the user's settings.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace tonvela::testing {

// The environment belongs to the whole process, so code under test sees the private folders only
// between SetUp and TearDown. A derived class that overrides either one has to call it here too.
class TempHome : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the ASSERT below can return: TearDown runs even after a failed SetUp, and with
    // nothing saved it would unset both variables.
    saved_home_ = get("HOME");
    saved_xdg_ = get("XDG_CONFIG_HOME");
    std::string pattern = (std::filesystem::temp_directory_path() / "tonvela-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // Neither folder is created, so a test starts without settings until it calls
    // write_settings().
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "xdg").c_str(), 1);
  }

  void TearDown() override {
    restore("HOME", saved_home_);
    restore("XDG_CONFIG_HOME", saved_xdg_);
    std::error_code ec;
    // Tests may leave read-only entries behind; open them up so the folder can go.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(root_, ec);
  }

  std::filesystem::path settings_dir() const { return root_ / "xdg" / "tonvela"; }
  std::filesystem::path settings_file() const { return settings_dir() / "config.json"; }

  // The unnamed stream closes at the end of its statement, so the text is in the file on return.
  // An earlier file is replaced.
  void write_settings(const std::string& text) {
    std::filesystem::create_directories(settings_dir());
    std::ofstream(settings_file(), std::ios::binary) << text;
  }

  static std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path root_;

 private:
  // Copies the value, since a later setenv may invalidate getenv's pointer, and keeps unset apart
  // from empty.
  static std::optional<std::string> get(const char* name) {
    const char* v = getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  static void restore(const char* name, const std::optional<std::string>& v) {
    if (v) {
      setenv(name, v->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  std::optional<std::string> saved_home_, saved_xdg_;
};

}  // namespace tonvela::testing
