// What the tests compare a fallible call by: its error text, or nothing when it succeeded.
#pragma once

#include <optional>
#include <string>

#include "core/result.h"

namespace tonvela::testing {

template <class T>
std::optional<std::string> error_of(const Result<T>& result) {
  if (result) return std::nullopt;
  return result.error();
}

}  // namespace tonvela::testing
