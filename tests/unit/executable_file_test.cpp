// Replacing the program's executable: the whole new file with the old one's mode and owner in one
// rename, or, when anything fails, the old file untouched and nothing left beside it.
#include "core/executable_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "error_of.h"
#include "in_child.h"
#include "temp_home.h"

namespace tonvela {
namespace {
namespace fs = std::filesystem;
using testing::error_of;
using testing::in_child;

class ExecutableFile : public testing::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    folder_ = root_ / "bin";
    fs::create_directories(folder_);
    program_ = folder_ / "tonvela";
    std::ofstream(program_) << "old program";
    fs::permissions(program_, fs::perms::owner_all);
  }

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path folder_;
  fs::path program_;
};

TEST_F(ExecutableFile, NewContentWithTheOldModeAndOwnerInOneRename) {
  // A set-user-id bit must not carry over to a downloaded file; the rest of the mode does.
  ASSERT_EQ(chmod(program_.c_str(), 04750), 0);
  constexpr uid_t kNobody = 65534;
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(program_.c_str(), kNobody, kNobody), 0);
  }
  struct stat before {};
  ASSERT_EQ(stat(program_.c_str(), &before), 0);
  const std::string content = std::string("#!/bin/sh\n") + std::string(3 << 20, 'x');
  EXPECT_EQ(error_of(replace_executable(program_, content, *file_identity(program_))),
            std::nullopt);
  EXPECT_EQ(read(program_), content);
  struct stat after {};
  ASSERT_EQ(stat(program_.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0750u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  // A new file took the name; the running program keeps the old one open.
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(entries(), std::vector<std::string>{"tonvela"});
}

// The file at the path is no longer the one that was started (a newer version put there by a
// package manager meanwhile): it stays.
TEST_F(ExecutableFile, AnotherFileAtThePathIsLeftAlone) {
  const auto started = file_identity(program_);
  ASSERT_TRUE(started.has_value());
  const fs::path newer = root_ / "newer";
  std::ofstream(newer) << "newer program";
  fs::rename(newer, program_);
  EXPECT_EQ(error_of(replace_executable(program_, "downloaded", *started)),
            program_.string() + " is no longer the file this program was started from");
  EXPECT_EQ(read(program_), "newer program");
  EXPECT_EQ(entries(), std::vector<std::string>{"tonvela"});
}

// A folder in the program's place cannot be renamed over: the written copy goes again.
TEST_F(ExecutableFile, FailedRenameLeavesNothingBehind) {
  fs::remove(program_);
  fs::create_directories(program_ / "inside");
  const std::string error =
      error_of(replace_executable(program_, "new program", *file_identity(program_)))
          .value_or("replaced");
  EXPECT_EQ(error, "cannot replace " + program_.string() + ": Is a directory");
  EXPECT_TRUE(fs::is_directory(program_ / "inside"));
  EXPECT_EQ(entries(), std::vector<std::string>{"tonvela"});
}

TEST_F(ExecutableFile, UnwritableFolderRefusedWithTheSystemText) {
  // As a package-managed install: the folder belongs to another user. Root may write anywhere,
  // so the attempt runs as nobody then.
  fs::permissions(root_, fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  const std::string error = in_child([&] {
    if (geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) return std::string("setuid failed");
    } else {
      fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::remove);
    }
    return error_of(replace_executable(program_, "new program", *file_identity(program_)))
        .value_or("replaced");
  });
  EXPECT_EQ(error, "cannot write in " + folder_.string() + ": Permission denied");
  EXPECT_EQ(read(program_), "old program");
  EXPECT_EQ(entries(), std::vector<std::string>{"tonvela"});
}

TEST_F(ExecutableFile, FailedWriteLeavesNothingBehind) {
  const std::string error = in_child([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    return error_of(replace_executable(program_, std::string(4096, 'n'), *file_identity(program_)))
        .value_or("replaced");
  });
  EXPECT_TRUE(error.starts_with("cannot write ")) << error;
  EXPECT_TRUE(error.ends_with(": File too large")) << error;
  EXPECT_EQ(read(program_), "old program");
  EXPECT_EQ(entries(), std::vector<std::string>{"tonvela"});
}

TEST_F(ExecutableFile, MissingFolder) {
  const fs::path gone = root_ / "gone" / "tonvela";
  EXPECT_EQ(error_of(replace_executable(gone.string(), "new", *file_identity(program_))),
            "cannot look at " + gone.string() + ": No such file or directory");
}

// Tested as root in CI: "not executable" is a file without any execute bit, which root too
// may not run.
TEST_F(ExecutableFile, CannotStartTellsWhyBeforeAnyAttempt) {
  const struct {
    const char* content;
    fs::perms perms;
    std::optional<std::string> reason;
  } cases[] = {
      {"#!/bin/sh\n", fs::perms::owner_all, std::nullopt},
      {"not a program\n", fs::perms::owner_all, "it is neither a script nor an ELF executable"},
      {"", fs::perms::owner_all, "it is neither a script nor an ELF executable"},
      {"#!/bin/sh\n", fs::perms::owner_read | fs::perms::owner_write, "Permission denied"},
  };
  for (const auto& c : cases) {
    std::ofstream(program_, std::ios::trunc) << c.content;
    fs::permissions(program_, c.perms);
    EXPECT_EQ(error_of(can_start(program_)), c.reason) << c.content;
  }
  EXPECT_EQ(error_of(can_start(running_executable())), std::nullopt);
  EXPECT_EQ(error_of(can_start((folder_ / "missing").string())), "No such file or directory");
}

TEST(RunningExecutable, IsThisTestProgram) {
  EXPECT_EQ(fs::path(running_executable()).filename(), "tonvela_unit_tests");
  EXPECT_TRUE(fs::path(running_executable()).is_absolute());
  EXPECT_EQ(running_executable_identity(), file_identity(running_executable()));
}

// A program that dpkg installed is the package's file: only the lists of the program's own
// package count, and only a whole line naming the very file.
TEST_F(ExecutableFile, InstalledByPackageWhenItsListNamesTheFile) {
  const fs::path info = root_ / "dpkg-info";
  fs::create_directories(info);
  const auto list = [&](const std::string& name, const std::string& lines) {
    std::ofstream(info / name) << lines;
  };
  list("tonvela.list", "/.\n/usr\n/usr/bin\n/usr/bin/tonvela\n/usr/share/doc/tonvela\n");
  list("tonvela:arm64.list", "/usr/lib/tonvela/tonvela\n");
  list("tonvela-extras.list", "/opt/extras/tonvela\n");
  list("other.list", "/opt/other/tonvela\n");
  list("tonvela.md5sums", "d41d8cd98f00b204e9800998ecf8427e  home/user/tonvela\n");
  const struct {
    const char* path;
    bool installed;
  } cases[] = {
      {"/usr/bin/tonvela", true},
      {"/usr/lib/tonvela/tonvela", true},  // the list of an architecture-qualified package
      {"/usr/bin/tonvel", false},          // only a whole line
      {"/opt/extras/tonvela", false},      // another package whose name starts the same
      {"/opt/other/tonvela", false},       // another package's file
      {"/home/user/tonvela", false},       // not a file list
  };
  for (const auto& c : cases) {
    EXPECT_EQ(installed_by_package(c.path, "tonvela", info), c.installed) << c.path;
  }
  EXPECT_FALSE(installed_by_package("/usr/bin/tonvela", "tonvela", root_ / "no-dpkg"));
}

// A signed package that this machine cannot start would replace the program and then leave
// nothing that starts; it is refused before the file is touched.
TEST(PackageRunsHere, ScriptsAndExecutablesOfThisMachineOnly) {
  const std::string own = running_executable_header();
  ASSERT_EQ(own.size(), 20u);
  ASSERT_EQ(own.substr(0, 4),
            "\x7f"
            "ELF");
  const auto with = [&](std::size_t at, std::string bytes) {
    std::string header = own;
    header.replace(at, bytes.size(), bytes);
    return header + std::string(64, '\0');
  };
  // The other machine is x86-64 (62) unless that is ours, then AArch64 (183); little-endian.
  const bool x86_64 = own[18] == 62 && own[19] == 0;
  const std::string other_machine =
      x86_64 ? std::string("\xb7\x00", 2) : std::string("\x3e\x00", 2);
  const struct {
    const char* name;
    std::string content;
    std::optional<std::string> refusal;
  } cases[] = {
      {"a script", "#!/bin/sh\nexec true\n", std::nullopt},
      {"this program's own kind", own + std::string(64, '\0'), std::nullopt},
      {"an error page", "<html><body>Not Found</body></html>",
       "it is neither a script nor an ELF executable"},
      {"nothing", "", "it is neither a script nor an ELF executable"},
      {"a header cut short", own.substr(0, 12), "its ELF header is cut short"},
      {"an object file", with(16, std::string("\x01\x00", 2)),
       "it is an ELF file but not an executable"},
      {"another machine", with(18, other_machine),
       "it is an executable for another kind of machine"},
      {"another word size", with(4, own[4] == 2 ? "\x01" : "\x02"),
       "it is an executable for another kind of machine"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(runs_here(c.content, own)), c.refusal) << c.name;
  // Without the program's own header to compare with, any executable passes.
  EXPECT_EQ(error_of(runs_here(with(18, other_machine), "")), std::nullopt);
}

}  // namespace
}  // namespace tonvela
