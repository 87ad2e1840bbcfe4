/*
 * Opens the path without waiting, then checks and reads through that one descriptor, so the file
 * whose type and size were looked at is the one read even if the path is replaced meanwhile.
 */
#include "small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tonvela {
namespace {

// Leaves fd open on every return; the caller closes it.
Result<std::string> read_open_file(int fd, std::size_t max_bytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Error{system_error_text(errno)};
  if (!S_ISREG(st.st_mode)) return Error{"it is not a regular file"};
  const Error too_large{"it is larger than " + std::to_string(max_bytes) + " bytes"};
  if (st.st_size > static_cast<off_t>(max_bytes)) return too_large;
  // One byte more than allowed, so that a file grown since the look is seen as too large.
  std::string text(max_bytes + 1, '\0');
  std::size_t got = 0;
  // read may deliver less than asked, so the loop goes on until the end of the file or a full
  // buffer; a signal's interruption is retried.
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error{system_error_text(errno)};
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > max_bytes) return too_large;
  text.resize(got);
  return text;
}

}  // namespace

Result<std::string> read_small_file(const std::string& path, std::size_t max_bytes,
                                    bool follow_link) {
  const int fd =
      ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow_link ? 0 : O_NOFOLLOW));
  if (fd < 0) return Error{system_error_text(errno)};
  Result<std::string> text = read_open_file(fd, max_bytes);
  ::close(fd);
  return text;
}

}  // namespace tonvela
