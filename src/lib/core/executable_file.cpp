#include "executable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace tonvela {
namespace {

std::string system_error(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

std::string read_own_path() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

}  // namespace

const std::string& running_executable() {
  static const std::string path = read_own_path();
  return path;
}

std::optional<std::string> replace_executable(const std::string& path, std::string_view content) {
  const std::filesystem::path target(path);
  const std::string folder = target.parent_path().string();
  std::string temp_name = ".";
  temp_name.append(target.filename().string()).append(".update-XXXXXX");
  std::string temp = (target.parent_path() / temp_name).string();
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return system_error("cannot write in " + folder, errno);

  auto give_up = [&](const std::string& what) {
    const int error = errno;
    close(fd);
    unlink(temp.c_str());
    return system_error(what, error);
  };
  for (std::size_t done = 0; done < content.size();) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return give_up("cannot write " + temp);
    }
    done += static_cast<std::size_t>(n);
  }
  if (fsync(fd) != 0) return give_up("cannot flush " + temp);
  if (fchmod(fd, 0755) != 0) return give_up("cannot make " + temp + " executable");
  if (close(fd) != 0) {
    const int error = errno;
    unlink(temp.c_str());
    return system_error("cannot write " + temp, error);
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(temp.c_str());
    return system_error("cannot replace " + path, error);
  }
  // The rename itself reaches the disk with the folder.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return std::nullopt;
}

}  // namespace tonvela
