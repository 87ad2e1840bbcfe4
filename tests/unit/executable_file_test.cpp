// Replacing the program's executable: the whole new file with mode 0755 in one rename, or, when
// anything fails, the old file untouched and nothing left beside it.
#include "core/executable_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "in_child.h"
#include "temp_home.h"

namespace tonvela {
namespace {
namespace fs = std::filesystem;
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

TEST_F(ExecutableFile, NewContentWithExecutableModeInOneRename) {
  struct stat before {};
  ASSERT_EQ(stat(program_.c_str(), &before), 0);
  const std::string content = std::string("#!/bin/sh\n") + std::string(3 << 20, 'x');
  EXPECT_EQ(replace_executable(program_, content), std::nullopt);
  EXPECT_EQ(read(program_), content);
  struct stat after {};
  ASSERT_EQ(stat(program_.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0755u);
  // A new file took the name; the running program keeps the old one open.
  EXPECT_NE(after.st_ino, before.st_ino);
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
    return replace_executable(program_, "new program").value_or("replaced");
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
    return replace_executable(program_, std::string(4096, 'n')).value_or("replaced");
  });
  EXPECT_TRUE(error.starts_with("cannot write ")) << error;
  EXPECT_TRUE(error.ends_with(": File too large")) << error;
  EXPECT_EQ(read(program_), "old program");
  EXPECT_EQ(entries(), std::vector<std::string>{"tonvela"});
}

TEST_F(ExecutableFile, MissingFolder) {
  EXPECT_EQ(replace_executable((root_ / "gone" / "tonvela").string(), "new"),
            "cannot write in " + (root_ / "gone").string() + ": No such file or directory");
}

TEST(RunningExecutable, IsThisTestProgram) {
  EXPECT_EQ(fs::path(running_executable()).filename(), "tonvela_unit_tests");
  EXPECT_TRUE(fs::path(running_executable()).is_absolute());
}

}  // namespace
}  // namespace tonvela
