/*
 * Looks a command name up by exact match in the fixed lists; a granted command is in the host list
 * or the facility list.
 */
#include "manifest.h"

#include <algorithm>

namespace tonvela {

bool is_host_command(std::string_view command) {
  return std::find(kHostCommands.begin(), kHostCommands.end(), command) != kHostCommands.end();
}

bool is_granted(std::string_view command) {
  return is_host_command(command) || std::find(kFacilityCommands.begin(), kFacilityCommands.end(),
                                               command) != kFacilityCommands.end();
}

}  // namespace tonvela
