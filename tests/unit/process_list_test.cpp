// Reading the process table while processes come and go: a process that ends between being
// listed and being read is skipped, never a failure of the reader.
#include "core/process_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace tonvela {
namespace {

TEST(ProcessList, ParentFromTheStatLine) {
  const struct {
    const char* name;
    const char* stat;
    std::optional<long> parent;
  } cases[] = {
      {"plain", "4321 (tonvela) S 1234 4321 4321 0 -1", 1234},
      {"a name with spaces and brackets", "77 (a) b) (c d) R 5 77 77", 5},
      {"a name holding what looks like the fields", "9 (x) S 1) Z 42 9 9", 42},
      {"no name", "4321 tonvela S 1234", std::nullopt},
      {"cut after the name", "4321 (tonvela)", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parent_in_stat(c.stat), c.parent) << c.name;
}

TEST(ProcessList, ThisProcessAndOneThatIsGone) {
  EXPECT_EQ(parent_of(std::to_string(getpid())), static_cast<long>(getppid()));
  EXPECT_EQ(parent_of("999999999"), std::nullopt);
}

// The race itself, made certain: the stat file of a child is opened, the child ends and is
// reaped, and only then is the file read. The system answers the read with ESRCH.
TEST(ProcessList, AFileOfAProcessThatEndedAfterItWasOpenedReadsAsNothing) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    pause();
    _exit(0);
  }
  const std::string path = "/proc/" + std::to_string(child) + "/stat";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  kill(child, SIGKILL);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  EXPECT_FALSE(read_all(fd).ok());
  close(fd);
}

TEST(ProcessList, ReadAllGivesEverythingUntilTheEnd) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const std::string text(10000, 'x');  // more than one read's worth
  ASSERT_EQ(write(pipe_fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(pipe_fds[1]);
  EXPECT_EQ(read_all(pipe_fds[0]).value(), text);
  close(pipe_fds[0]);
  // A folder opens but cannot be read.
  const int folder = open("/", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  EXPECT_FALSE(read_all(folder).ok());
  close(folder);
}

}  // namespace
}  // namespace tonvela
