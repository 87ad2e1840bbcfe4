// The program's own executable: where it lies, and replacing it with a new one in one step.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace tonvela {

// Which file a path named: its device and inode.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of what `path` names now (links not followed), or nullopt when it cannot be
// looked at.
std::optional<FileIdentity> file_identity(const std::string& path);

// The path of the running executable as the system saw it at the first call. Call it early:
// once the file has been replaced, the system names the old file as deleted.
const std::string& running_executable();

// The running executable's own identity, taken with the path at the first call of either; nullopt
// when it cannot be had.
const std::optional<FileIdentity>& running_executable_identity();

// The first bytes of the running executable's file (its ELF header), read at the first call;
// empty when the file cannot be read.
const std::string& running_executable_header();

// Whether `content` could be started here in place of the running program, or why not: it must
// be a script ("#!") or an ELF executable or shared object of the same class, byte order and
// machine as `own_header`, the running program's header. A signed package that fails this would
// be installed and then fail to start, leaving no program to start at all.
Status runs_here(std::string_view content, std::string_view own_header);

// Whether the file at `path` could be started in place of the running program, or why not (not
// executable by this user, or not a program for this machine, as `runs_here` tells).
Status can_start(const std::string& path);

// Whether the Debian package manager installed the file at `path`: the database in `dpkg_info`
// lists it among the files of the package `package`. Such a program comes and goes with its
// package, so the self-updater leaves it alone. A missing or unreadable database means no.
bool installed_by_package(const std::string& path, std::string_view package,
                          const std::filesystem::path& dpkg_info = "/var/lib/dpkg/info");

// Puts `content` at `path` in place of the file `expected`: writes it to a new file in the same
// folder with the old file's mode (without set-user-id and set-group-id) and, where allowed, its
// owner, flushes it to disk and renames it over `path`, so that `path` is at every moment either
// the old file or the whole new one. Refused when `path` no longer names `expected` (a newer
// file put there meanwhile stays). On failure `path` is unchanged, nothing is left behind, and
// the text names what failed with the system's error text.
Status replace_executable(const std::string& path, std::string_view content,
                          const FileIdentity& expected);

}  // namespace tonvela
