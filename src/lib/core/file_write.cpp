/*
 * Writes whole buffers and swaps finished files into place. A caller creates a ReplacementFile,
 * fills it through its descriptor, syncs it where the data must outlast a crash, then renames it
 * over the target. The descriptor (-1 once closed) and the path (empty once renamed) record what
 * the destructor still has to clean up.
 */
#include "file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

namespace tonvela {
namespace {

Error system_error(int error_number) { return Error{system_error_text(error_number)}; }

}  // namespace

Status write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing would never end the loop; on a file it does not happen.
    if (n <= 0) return system_error(n < 0 ? errno : EIO);
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<ReplacementFile> ReplacementFile::create(const std::string& folder, std::string_view prefix,
                                                mode_t mode) {
  static unsigned counter = 0;
  const std::filesystem::path dir = folder.empty() ? "." : folder;
  // O_EXCL makes a taken name fail with EEXIST instead of opening that file; the counter has moved
  // on by then, so the next attempt tries another name.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name(prefix);
    name.append(std::to_string(::getpid())).append(".").append(std::to_string(counter++));
    std::string path = (dir / name.append(".tmp")).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return ReplacementFile(fd, std::move(path));
    if (errno != EEXIST) break;
  }
  const int error_number = errno;
  Error error = system_error(error_number);
  errno = error_number;
  return error;
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {
  // A moved-from string may keep its text, and the old object's destructor would then delete the
  // new owner's file.
  other.path_.clear();
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
}

Status ReplacementFile::sync() {
  if (::fsync(fd_) != 0) return system_error(errno);
  return {};
}

Status ReplacementFile::close() {
  // The descriptor is given up before the result is known, so the destructor cannot close the same
  // number again after a failure.
  if (::close(std::exchange(fd_, -1)) != 0) return system_error(errno);
  return {};
}

Status ReplacementFile::rename_over(const std::string& target) {
  if (fd_ >= 0) {
    if (Status closed = close(); !closed) return closed;
  }
  if (::rename(path_.c_str(), target.c_str()) != 0) return system_error(errno);
  path_.clear();
  return {};
}

}  // namespace tonvela
