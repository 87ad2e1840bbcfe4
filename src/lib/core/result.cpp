/*
 * The text comes from the standard library's system category, looked up by number.
 */
#include "result.h"

#include <system_error>

namespace tonvela {

std::string system_error_text(int error_number) {
  return std::system_category().message(error_number);
}

}  // namespace tonvela
