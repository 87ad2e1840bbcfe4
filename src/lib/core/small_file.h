// Reading a small file that anyone with access to the user's folders may have replaced by
// something else: a FIFO, a device, a link to a huge file.
#pragma once

#include <cstddef>
#include <string>

#include "result.h"

namespace tonvela {

// The whole content of the regular file at `path` when it holds at most `max_bytes`; an error
// for anything else: missing, unreadable, not a regular file (a FIFO never blocks the caller: it
// is opened without waiting for a writer), or larger. With `follow_link` false a symbolic link
// in the last place of the path is refused too.
Result<std::string> read_small_file(const std::string& path, std::size_t max_bytes,
                                    bool follow_link);

}  // namespace tonvela
