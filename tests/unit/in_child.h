// Running a piece of a test in a child process.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace tonvela::testing {

// Runs fn in a child process and returns what it returned. Used for what must not leak into
// the test process (lowered privileges, file size limits) and for what must not hang: a child
// still blocked after a minute is ended, and the text says so instead of the test run stalling.
inline std::string in_child(const std::function<std::string()>& fn) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    alarm(60);
    const std::string r = fn();
    (void)!write(fds[1], r.data(), r.size());
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return "child ended by signal " + std::to_string(WTERMSIG(status));
  return out;
}

}  // namespace tonvela::testing
