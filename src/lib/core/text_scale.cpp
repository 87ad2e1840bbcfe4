/*
 * Divides the resolution by 96 and clamps the quotient: 120 gives 1.25, 480 gives 3, infinity
 * gives 1.
 */
#include "core/text_scale.h"

#include <algorithm>
#include <cmath>

namespace tonvela {

namespace {
constexpr double kUnscaledDpi = 96.0;
constexpr double kMinScale = 0.5;
constexpr double kMaxScale = 3.0;
}  // namespace

double text_scale_for_dpi(double dpi) {
  if (!std::isfinite(dpi) || dpi <= 0) return 1.0;
  return std::clamp(dpi / kUnscaledDpi, kMinScale, kMaxScale);
}

}  // namespace tonvela
