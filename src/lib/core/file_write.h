// Writing files so that a reader never finds half of one: whole writes, and a new file made
// beside the one it replaces and renamed over it once complete.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "result.h"

namespace tonvela {

// Writes all of `data` to `fd`, going on after interruptions and short writes. The error is the
// system's text for what stopped it.
Status write_all(int fd, std::string_view data);

// A new file in the folder of the file it is to replace, renamed over that file once complete:
// the file's name is at every moment either the old file or the whole new one. Until the rename
// the new file is removed again when this goes, so a failure leaves nothing behind.
class ReplacementFile {
 public:
  // Creates `folder`/`prefix`<process id>.<count>.tmp with `mode` (less the umask), a name no
  // other file has. On failure the error is the system's text and errno still tells why, for a
  // caller that has another way to write.
  static Result<ReplacementFile> create(const std::string& folder, std::string_view prefix,
                                        mode_t mode);

  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&&) = delete;
  ReplacementFile(const ReplacementFile&) = delete;
  ~ReplacementFile();

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Waits until what was written is on the disk.
  Status sync();
  // Closes the file; a failing close can mean data that never reached the disk.
  Status close();
  // Closes the file if still open and renames it over `target`.
  Status rename_over(const std::string& target);

 private:
  ReplacementFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  int fd_;
  std::string path_;  // empty once renamed
};

}  // namespace tonvela
