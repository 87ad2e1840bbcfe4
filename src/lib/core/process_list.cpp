/*
 * Finds a process's parent by reading its stat file whole and parsing the text; a failure at any
 * step of parent_of gives nothing.
 */
#include "process_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace tonvela {

Result<std::string> read_all(int fd) {
  std::string text;
  char buffer[4096];
  // Files in /proc report no useful size, so only a read of 0 bytes marks the end.
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) return text;
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{system_error_text(errno)};
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

std::optional<long> parent_in_stat(std::string_view stat) {
  // For "12 (a) b) S 7" the last ")" leaves " S 7", which gives state S and parent 7.
  const std::size_t close = stat.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  const std::string fields(stat.substr(close + 1));
  char state = 0;
  long parent = 0;
  if (std::sscanf(fields.c_str(), " %c %ld", &state, &parent) != 2) return std::nullopt;
  return parent;
}

std::optional<long> parent_of(std::string_view pid) {
  const std::string path = "/proc/" + std::string(pid) + "/stat";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const auto stat = read_all(fd);
  close(fd);
  return stat ? parent_in_stat(*stat) : std::nullopt;
}

}  // namespace tonvela
