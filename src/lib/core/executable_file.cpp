#include "executable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "file_write.h"

namespace tonvela {
namespace {

Error failed(const std::string& what, const std::string& why) { return Error{what + ": " + why}; }

struct OwnFile {
  std::string path;
  std::optional<FileIdentity> identity;
};

const OwnFile& own_file() {
  static const OwnFile file = [] {
    OwnFile f;
    std::error_code ec;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) f.path = path.string();
    struct stat st {};
    // Through the link: the file this process runs, whatever its name is now.
    if (stat("/proc/self/exe", &st) == 0) f.identity = FileIdentity{st.st_dev, st.st_ino};
    return f;
  }();
  return file;
}

// Offsets in an ELF header.
constexpr std::size_t kClass = 4;     // 32 or 64 bits
constexpr std::size_t kData = 5;      // byte order
constexpr std::size_t kType = 16;     // two bytes in that order
constexpr std::size_t kMachine = 18;  // two bytes in that order
constexpr std::size_t kHeaderBytes = 20;
constexpr std::string_view kElfMagic(
    "\x7f"
    "ELF");

std::string read_header(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string header(kHeaderBytes, '\0');
  in.read(header.data(), static_cast<std::streamsize>(header.size()));
  header.resize(static_cast<std::size_t>(in.gcount()));  // a short file gives what it has
  return header;
}

bool is_elf(std::string_view bytes) {
  return bytes.size() >= kHeaderBytes && bytes.starts_with(kElfMagic);
}

unsigned two_bytes(std::string_view header, std::size_t at) {
  const auto lo = static_cast<unsigned char>(header[at]);
  const auto hi = static_cast<unsigned char>(header[at + 1]);
  return header[kData] == 2 ? (lo << 8) | hi : (hi << 8) | lo;  // 2: big-endian
}

}  // namespace

std::optional<FileIdentity> file_identity(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

const std::string& running_executable() { return own_file().path; }

const std::optional<FileIdentity>& running_executable_identity() { return own_file().identity; }

const std::string& running_executable_header() {
  static const std::string header = read_header("/proc/self/exe");
  return header;
}

Status can_start(const std::string& path) {
  if (access(path.c_str(), X_OK) != 0) return Error{system_error_text(errno)};
  return runs_here(read_header(path), running_executable_header());
}

Status runs_here(std::string_view content, std::string_view own_header) {
  if (content.starts_with("#!")) return {};
  if (!content.starts_with(kElfMagic)) return Error{"it is neither a script nor an ELF executable"};
  if (content.size() < kHeaderBytes) return Error{"its ELF header is cut short"};
  constexpr unsigned kExecutable = 2;
  constexpr unsigned kShared = 3;  // how position-independent executables are marked
  const unsigned type = two_bytes(content, kType);
  if (type != kExecutable && type != kShared) {
    return Error{"it is an ELF file but not an executable"};
  }
  // Without the running program's header there is nothing to compare with; the type was checked.
  if (!is_elf(own_header)) return {};
  if (content[kClass] != own_header[kClass] || content[kData] != own_header[kData] ||
      two_bytes(content, kMachine) != two_bytes(own_header, kMachine)) {
    return Error{"it is an executable for another kind of machine"};
  }
  return {};
}

bool installed_by_package(const std::string& path, std::string_view package,
                          const std::filesystem::path& dpkg_info) {
  // dpkg names a package's file list "<package>.list", or "<package>:<arch>.list" for a package
  // that may be installed for several architectures at once.
  const std::string plain = std::string(package) + ".list";
  const std::string with_arch = std::string(package) + ":";
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dpkg_info, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name != plain && !(name.starts_with(with_arch) && name.ends_with(".list"))) continue;
    std::ifstream list(it->path());
    for (std::string line; std::getline(list, line);) {
      if (line == path) return true;
    }
  }
  return false;
}

Status replace_executable(const std::string& path, std::string_view content,
                          const FileIdentity& expected) {
  const std::filesystem::path target(path);
  const std::string folder = target.parent_path().string();
  const Error not_ours{path + " is no longer the file this program was started from"};
  struct stat old {};
  if (lstat(path.c_str(), &old) != 0) {
    return failed("cannot look at " + path, system_error_text(errno));
  }
  if (FileIdentity{old.st_dev, old.st_ino} != expected) return not_ours;

  auto created =
      ReplacementFile::create(folder, "." + target.filename().string() + ".update-", 0600);
  if (!created) return failed("cannot write in " + folder, created.error());
  ReplacementFile& temp = *created;
  if (Status written = write_all(temp.fd(), content); !written) {
    return failed("cannot write " + temp.path(), written.error());
  }
  // Owner first: a change of owner clears the mode's set-id bits, and none are wanted anyway.
  // Only root may give the file away; anyone else keeps it as their own.
  (void)!fchown(temp.fd(), old.st_uid, old.st_gid);
  if (fchmod(temp.fd(), old.st_mode & 0777) != 0) {
    return failed("cannot set the mode of " + temp.path(), system_error_text(errno));
  }
  if (Status synced = temp.sync(); !synced) {
    return failed("cannot flush " + temp.path(), synced.error());
  }
  if (Status closed = temp.close(); !closed) {
    return failed("cannot write " + temp.path(), closed.error());
  }
  // Once more just before the rename: the write may have taken long.
  if (file_identity(path) != expected) return not_ours;
  if (Status renamed = temp.rename_over(path); !renamed) {
    return failed("cannot replace " + path, renamed.error());
  }
  // The rename itself reaches the disk with the folder.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return {};
}

}  // namespace tonvela
