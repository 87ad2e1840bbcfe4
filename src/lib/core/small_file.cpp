#include "small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tonvela {

std::optional<std::string> read_small_file(const std::string& path, std::size_t max_bytes,
                                           bool follow_link) {
  const int fd =
      ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow_link ? 0 : O_NOFOLLOW));
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= static_cast<off_t>(max_bytes)) {
    // One byte more than allowed, so that a file grown since the look is seen as too large.
    text.emplace(max_bytes + 1, '\0');
    std::size_t got = 0;
    while (got < text->size()) {
      const ssize_t n = ::read(fd, text->data() + got, text->size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        text.reset();
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (text && got > max_bytes) text.reset();
    if (text) text->resize(got);
  }
  ::close(fd);
  return text;
}

}  // namespace tonvela
