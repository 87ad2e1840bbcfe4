// Reading the system's process table (/proc) without failing on its churn: a process can end
// between being listed and being read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace tonvela {

// Everything `fd` gives until its end, or the system's text when a read fails. A /proc file of a
// process that ended after the file was opened fails with ESRCH.
Result<std::string> read_all(int fd);

// The parent process id in the text of /proc/<pid>/stat ("pid (name) state ppid ..."), or
// nothing when the text is not of that form. The name may hold anything, spaces and ")"
// included, so the fields are read after its last ")".
std::optional<long> parent_in_stat(std::string_view stat);

// The parent process id of process `pid`, or nothing when it cannot be read (it has ended).
std::optional<long> parent_of(std::string_view pid);

}  // namespace tonvela
