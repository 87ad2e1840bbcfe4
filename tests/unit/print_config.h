// Failing comparisons of records show the record as its compact text, not as raw bytes.
#pragma once

#include <ostream>

#include "core/config.h"

namespace tonvela {

inline void PrintTo(const UserConfig& config, std::ostream* os) {
  *os << format_config_compact(config);
}

}  // namespace tonvela
