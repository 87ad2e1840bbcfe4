// The settings file on disk: where it lives, what a damaged one gives, and that a write either
// replaces it completely or leaves it exactly as it was.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>

#include "core/config.h"
#include "error_of.h"
#include "in_child.h"
#include "print_config.h"
#include "temp_home.h"

namespace tonvela {
namespace {
namespace fs = std::filesystem;
using testing::error_of;
using testing::in_child;
using testing::TempHome;

// Runs load_config, save_config and config_path against real files below root_, which the base
// fixture supplies. A test usually puts something at settings_file(), whether a record, a folder,
// a FIFO or a link, then calls the loader or saver and checks the result, the bytes on disk and
// the folder listing. Steps that change the user id or resource limits, or that might wait on a
// FIFO, go through in_child, which hands one string back. Failures are compared with the operating
// system's own message text.
class ConfigFile : public TempHome {
 protected:
  // A failed stat gives 0, so a file that has vanished does not compare equal to the inode noted
  // earlier. stat follows symlinks, so for a link this is the target's inode.
  static ino_t inode_of(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
  }

  // Lists whatever is in the folder, names starting with a dot included, so a leftover temp file
  // shows up under whatever name it was given.
  std::vector<std::string> folder_entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(settings_dir())) {
      names.push_back(e.path().filename().string());
    }
    // directory_iterator promises no order, and callers compare the list with an exact vector.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// One string carries both outcomes: the error text of a failed save, or "saved".
std::string save_in_child(const UserConfig& config) {
  return in_child([&] { return error_of(save_config(config)).value_or("saved"); });
}

// Root may write anything, so permission checks need an ordinary user: the settings folders
// (and the file, when there is one) are handed to nobody and fn runs as nobody.
std::string as_ordinary_user(const fs::path& root, const std::function<std::string()>& fn) {
  // Without root there is no right to chown and no need to: permission bits already bind this
  // user.
  if (geteuid() != 0) return in_child(fn);
  constexpr uid_t kNobody = 65534;
  // Only the search bit is added, which lets nobody pass through root_ to the folders below
  // without being able to list it.
  fs::permissions(root, fs::perms::others_exec, fs::perm_options::add);
  for (const fs::path& p :
       {root / "xdg", root / "xdg" / "tonvela", root / "xdg" / "tonvela" / "config.json"}) {
    // nobody becomes the owner, so the owner bits a test sets beforehand are the ones that decide.
    // A path that does not exist is skipped.
    if (fs::exists(p) && chown(p.c_str(), kNobody, kNobody) != 0) return "chown failed";
  }
  return in_child([&] {
    // The group has to change first: after setuid the process no longer has the right to call
    // setgid. Doing both in the child leaves the test process as root for its later checks and
    // cleanup.
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) return std::string("setuid failed");
    return fn();
  });
}

TEST_F(ConfigFile, PathFollowsTheEnvironmentAndCreatesTheFolder) {
  const auto home = root_ / "home";
  // "XDG" and "HOME" are markers that the loop swaps for real folders below root_; other text is
  // set as it stands. For example {"relative/dir", "HOME"} sets a relative XDG_CONFIG_HOME and
  // expects the path under home/.config, so a relative value counts as unset, just like an empty
  // one.
  const struct {
    const char* xdg;  // nullptr = unset
    const char* home;
    fs::path expected;
  } cases[] = {
      {"XDG", nullptr, root_ / "xdg" / "tonvela" / "config.json"},
      {nullptr, "HOME", home / ".config" / "tonvela" / "config.json"},
      {"", "HOME", home / ".config" / "tonvela" / "config.json"},
      {"relative/dir", "HOME", home / ".config" / "tonvela" / "config.json"},
      {nullptr, nullptr, fs::path(".") / "tonvela" / "config.json"},
      {nullptr, "", fs::path(".") / "tonvela" / "config.json"},
  };
  // The working folder belongs to the whole process, so it is put back at the end. The loop uses
  // EXPECT rather than ASSERT, so a failed check does not skip that step.
  const fs::path cwd = fs::current_path();
  fs::create_directories(root_ / "cwd");
  fs::current_path(root_ / "cwd");  // so the "." fallback lands inside the test folder
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.expected.string());
    if (tc.xdg && std::string(tc.xdg) == "XDG") {
      setenv("XDG_CONFIG_HOME", (root_ / "xdg").c_str(), 1);
    } else if (tc.xdg) {
      setenv("XDG_CONFIG_HOME", tc.xdg, 1);
    } else {
      // The variable has to be removed explicitly, or the value from the row before would still be
      // in force.
      unsetenv("XDG_CONFIG_HOME");
    }
    if (tc.home && std::string(tc.home) == "HOME") {
      setenv("HOME", home.c_str(), 1);
    } else if (tc.home) {
      setenv("HOME", tc.home, 1);
    } else {
      unsetenv("HOME");
    }
    const fs::path got = config_path();
    EXPECT_EQ(got, tc.expected);
    EXPECT_TRUE(fs::is_directory(got.parent_path()));
    // Asking for the path may create the folder but not the file.
    EXPECT_FALSE(fs::exists(got));
  }
  fs::current_path(cwd);
}

TEST_F(ConfigFile, NoFileGivesDefaultsAndCreatesOnlyTheFolder) {
  EXPECT_EQ(load_config(), UserConfig{});
  EXPECT_TRUE(fs::is_directory(settings_dir()));
  EXPECT_FALSE(fs::exists(settings_file()));
}

TEST_F(ConfigFile, DamagedFilesGiveDefaultsAndStayUntouched) {
  // Apart from the byte-order mark, the third text is a valid record, so those three bytes alone
  // cause the defaults. The fourth lacks mini_mode_default, and the fifth has a byte that is not
  // valid UTF-8.
  const std::string damaged[] = {
      "",
      "{",
      "\xEF\xBB\xBF{\"threshold\":50,\"selected_mic\":\"d\",\"mini_mode_default\":true}",
      "{\"threshold\":50,\"selected_mic\":\"d\"}",
      "{\"threshold\":50,\"selected_mic\":\"\xFF\",\"mini_mode_default\":true}",
      std::string(kMaxConfigText + 10, ' '),
  };
  for (const auto& text : damaged) {
    SCOPED_TRACE(text.substr(0, 40));
    write_settings(text);
    EXPECT_EQ(load_config(), UserConfig{});
    EXPECT_EQ(read_file(settings_file()), text);
  }
  // All three values differ from the defaults, which shows that the loader does read this path and
  // that the results above came from the damage.
  write_settings(R"({"threshold": 65, "selected_mic": "usb", "mini_mode_default": true})");
  UserConfig expected;
  expected.threshold = 65;
  expected.selected_mic = "usb";
  expected.mini_mode_default = true;
  EXPECT_EQ(load_config(), expected);
}

TEST_F(ConfigFile, SpecialFilesInThePlaceOfTheFileGiveDefaults) {
  // create_directories makes the missing parents too, so config.json itself ends up as an empty
  // folder.
  fs::create_directories(settings_file());  // a folder named config.json
  EXPECT_EQ(load_config(), UserConfig{});
  auto err = error_of(save_config(UserConfig{}));
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(*err, "Is a directory");
  EXPECT_TRUE(fs::is_directory(settings_file()));
  // remove works only on an empty folder, and mkfifo needs the name to be free.
  fs::remove(settings_file());

  // A FIFO must not block the reader.
  ASSERT_EQ(mkfifo(settings_file().c_str(), 0600), 0);
  EXPECT_EQ(load_config(), UserConfig{});
}

TEST_F(ConfigFile, SaveWritesTheWholeRecordAndLeavesNoTempFile) {
  // The old record has a true flag and an unknown key. Neither may survive, because a save writes
  // the record it is given and merges nothing from the file.
  write_settings(R"({"threshold":1,"selected_mic":"old","mini_mode_default":true,"keep":1})");
  UserConfig c;
  c.threshold = 65;
  c.window_y = 300;
  ASSERT_EQ(error_of(save_config(c)), std::nullopt);
  EXPECT_EQ(read_file(settings_file()),
            "{\n  \"threshold\": 65.0,\n  \"selected_mic\": \"default\",\n"
            "  \"mini_mode_default\": false,\n  \"sound_alerts\": false,\n"
            "  \"mini_position\": \"top-right\",\n  \"window_x\": null,\n"
            "  \"window_y\": 300.0\n}");
  EXPECT_EQ(load_config(), c);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"config.json"});
}

TEST_F(ConfigFile, SaveKeepsTheFilesModeAndSymlink) {
  write_settings("{}");
  // Mode 0600. If the save puts a new file in place of the old one, it has to carry these bits
  // over.
  fs::permissions(settings_file(), fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(error_of(save_config(UserConfig{})), std::nullopt);
  EXPECT_EQ(fs::status(settings_file()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);

  // A settings file kept elsewhere and linked in stays linked; the target gets the record.
  const fs::path real = root_ / "dotfiles" / "tonvela.json";
  fs::create_directories(real.parent_path());
  // create_symlink fails on a name that is taken. The new link dangles at first, since only the
  // target's folder exists, so the save has to create the target.
  fs::remove(settings_file());
  fs::create_symlink(real, settings_file());
  UserConfig c;
  c.sound_alerts = true;
  ASSERT_EQ(error_of(save_config(c)), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(settings_file()));
  EXPECT_EQ(parse_config(read_file(real)), c);
}

TEST_F(ConfigFile, WriteToReadOnlyFileFailsWithTheSystemTextAndKeepsTheContent) {
  const std::string old = R"({"threshold":50,"selected_mic":"d","mini_mode_default":true})";
  write_settings(old);
  // Mode 0440: even the owner may not write, and as_ordinary_user makes nobody the owner.
  fs::permissions(settings_file(), fs::perms::owner_read | fs::perms::group_read);
  // The folder stays writable, so a plain rename would have replaced the file.
  const std::string err =
      as_ordinary_user(root_, [] { return error_of(save_config(UserConfig{})).value_or("saved"); });
  EXPECT_EQ(err, "Permission denied");
  EXPECT_EQ(read_file(settings_file()), old);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"config.json"});
}

TEST_F(ConfigFile, ReadOnlyFolderWithAWritableFileIsWrittenInPlace) {
  // Longer than the new record, so a write without truncation would leave a tail behind.
  write_settings(R"({"threshold":50,"selected_mic":")" + std::string(400, 'd') +
                 R"(","mini_mode_default":true})");
  const ino_t inode = inode_of(settings_file());
  // Mode 0500: no entry can be created or renamed here, so a temp file is impossible. The search
  // bit keeps the file reachable and the read bit lets folder_entries list the folder.
  fs::permissions(settings_dir(), fs::perms::owner_read | fs::perms::owner_exec);
  UserConfig c;
  c.threshold = 42;
  c.window_x = 7;
  EXPECT_EQ(as_ordinary_user(root_, [&] { return error_of(save_config(c)).value_or("saved"); }),
            "saved");
  EXPECT_EQ(read_file(settings_file()), format_config(c));
  EXPECT_EQ(inode_of(settings_file()), inode);  // the same file, not a replacement
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"config.json"});
}

TEST_F(ConfigFile, FifoInThePlaceOfTheFileIsNotWaitedForNorReplaced) {
  fs::create_directories(settings_dir());
  ASSERT_EQ(mkfifo(settings_file().c_str(), 0600), 0);
  // With no reader, opening it for writing would wait for one forever.
  EXPECT_EQ(save_in_child(UserConfig{}), "No such device or address");
  EXPECT_TRUE(fs::is_fifo(settings_file()));

  // With a reader, the record goes through the FIFO.
  const int reader = open(settings_file().c_str(), O_RDONLY | O_NONBLOCK);
  // A non-blocking open for reading succeeds without a writer. This descriptor must exist before
  // the save, because it is what lets the writer's open succeed.
  ASSERT_GE(reader, 0);
  UserConfig c;
  c.sound_alerts = true;
  EXPECT_EQ(save_in_child(c), "saved");
  // The record waits in the pipe while the reader stays open, and it is shorter than 4096 bytes,
  // so one read takes it whole.
  std::string got(4096, '\0');
  const ssize_t n = read(reader, got.data(), got.size());
  close(reader);
  // A result of -1 must stop here, since the cast below would turn it into a huge size.
  ASSERT_GE(n, 0);
  got.resize(static_cast<std::size_t>(n));
  EXPECT_EQ(got, format_config(c));
  EXPECT_TRUE(fs::is_fifo(settings_file()));
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"config.json"});
}

TEST_F(ConfigFile, RelativeSymlinksAreWrittenThroughAndKept) {
  // config.json -> current.json -> ../../dotfiles/tonvela.json, each relative to its own
  // folder; the last does not exist before the first save.
  const fs::path dotfiles = root_ / "dotfiles";
  // Resolved from xdg/tonvela, the two ".." steps lead to root_, which gives
  // root_/dotfiles/tonvela.json.
  const fs::path chained = fs::path("..") / ".." / "dotfiles" / "tonvela.json";
  fs::create_directories(settings_dir());
  fs::create_directories(dotfiles);
  fs::create_symlink("current.json", settings_file());
  fs::create_symlink(chained, settings_dir() / "current.json");
  UserConfig c;
  c.mini_position = "top-left";
  for (const float threshold : {55.0f, 60.0f}) {  // creating the target, then replacing it
    c.threshold = threshold;
    ASSERT_EQ(error_of(save_config(c)), std::nullopt);
    EXPECT_EQ(read_file(dotfiles / "tonvela.json"), format_config(c));
    EXPECT_EQ(load_config(), c);
  }
  EXPECT_EQ(fs::read_symlink(settings_file()), "current.json");
  EXPECT_EQ(fs::read_symlink(settings_dir() / "current.json"), chained);
  EXPECT_EQ(folder_entries(), (std::vector<std::string>{"config.json", "current.json"}));
  std::vector<std::string> targets;
  // The target's folder is checked as well, since a temp file may be made beside the target rather
  // than beside the link.
  for (const auto& e : fs::directory_iterator(dotfiles)) targets.push_back(e.path().filename());
  EXPECT_EQ(targets, std::vector<std::string>{"tonvela.json"});
}

TEST_F(ConfigFile, SymlinkLoopFailsWithTheSystemText) {
  const struct {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;  // link -> target, same folder
  } cases[] = {
      {"link to itself", {{"config.json", "config.json"}}},
      {"two links to each other", {{"config.json", "other.json"}, {"other.json", "config.json"}}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // remove_all deletes the links themselves without following them, so each row starts with an
    // empty folder.
    fs::remove_all(settings_dir());
    fs::create_directories(settings_dir());
    for (const auto& [link, target] : tc.links) fs::create_symlink(target, settings_dir() / link);
    EXPECT_EQ(load_config(), UserConfig{});
    EXPECT_EQ(save_in_child(UserConfig{}), "Too many levels of symbolic links");
    for (const auto& [link, target] : tc.links) {
      EXPECT_EQ(fs::read_symlink(settings_dir() / link), target);
    }
    EXPECT_EQ(folder_entries().size(), tc.links.size());
  }
}

TEST_F(ConfigFile, SettingsTextOfUpTo64KiBIsRead) {
  const std::string record = R"({"threshold":50,"selected_mic":"d","mini_mode_default":true})";
  UserConfig expected;
  expected.threshold = 50;
  expected.selected_mic = "d";
  expected.mini_mode_default = true;
  const struct {
    std::size_t size;  // of the whole text, the record padded with trailing white space
    bool read;
  } cases[] = {{65536, true}, {65537, false}};
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.size);
    // Trailing white space is valid JSON, so size is the only difference between the rows: 65536
    // bytes are read and 65537 refused.
    const std::string text = record + std::string(tc.size - record.size(), ' ');
    write_settings(text);
    EXPECT_EQ(parse_config(text).has_value(), tc.read);
    EXPECT_EQ(load_config(), tc.read ? expected : UserConfig{});
  }
}

TEST_F(ConfigFile, FailedWriteKeepsTheOldFileAndRemovesTheTempFile) {
  const std::string old = R"({"threshold":50,"selected_mic":"d","mini_mode_default":true})";
  write_settings(old);
  const std::string err = in_child([] {
    // By default SIGXFSZ ends the process. Once it is ignored, the write past the limit returns an
    // error that save_config can report.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit small{16, 16};  // the record is longer than 16 bytes
    // An ordinary user cannot raise a lowered hard limit again, so it is set only in the child.
    setrlimit(RLIMIT_FSIZE, &small);
    return error_of(save_config(UserConfig{})).value_or("saved");
  });
  EXPECT_EQ(err, "File too large");
  EXPECT_EQ(read_file(settings_file()), old);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"config.json"});
}

TEST_F(ConfigFile, UncreatableFolderFailsWithTheSystemText) {
  std::ofstream(root_ / "plain-file") << "x";
  // The settings folder would have to be created below a regular file, which the system refuses.
  setenv("XDG_CONFIG_HOME", (root_ / "plain-file").c_str(), 1);
  EXPECT_EQ(load_config(), UserConfig{});
  EXPECT_EQ(error_of(save_config(UserConfig{})), "Not a directory");
}

}  // namespace
}  // namespace tonvela
