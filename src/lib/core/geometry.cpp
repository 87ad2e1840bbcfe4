/*
 * Places windows in logical pixels on a monitor described in physical ones. Each placement divides
 * the monitor's numbers by its scale, computes in doubles and rounds only at the end.
 */
#include "geometry.h"

#include <algorithm>
#include <cmath>

namespace tonvela {
namespace {

// A broken scale factor must not send the window to infinity.
double usable_scale(double scale) { return std::isfinite(scale) && scale > 0 ? scale : 1.0; }

int to_pixel(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

Point mini_bar_origin(const Monitor& m, std::string_view position) {
  const double s = usable_scale(m.scale);
  const double top = m.y / s + kMiniBarMargin;
  // With x 0, width 1920 and scale 1.5 the right edge is at 1280, so the bar starts at 1280 - 280
  // - 16 = 984.
  const double left = position == "top-left" ? m.x / s + kMiniBarMargin
                                             : (static_cast<double>(m.x) + m.width) / s -
                                                   kMiniBarWidth - kMiniBarMargin;
  return {to_pixel(left), to_pixel(top)};
}

Point centred_origin(const Monitor& m, int width, int height) {
  const double s = usable_scale(m.scale);
  const double left = m.x / s + std::max((m.width / s - width) / 2, 0.0);
  const double top = m.y / s + std::max((m.height / s - height) / 2, 0.0);
  return {to_pixel(left), to_pixel(top)};
}

Point restored_origin(const Monitor& m, double x, double y, int width, int height) {
  const double s = usable_scale(m.scale);
  // For a length of 1280 and a size of 420 the limit is 1280 - 210 = 1070, so 1200 becomes 1070.
  // The start is applied last and wins on a monitor shorter than half the window.
  const auto fit = [](double at, double start, double length, int size) {
    return std::max(std::min(at, start + length - size / 2.0), start);
  };
  return {to_pixel(fit(x / s, m.x / s, m.width / s, width)),
          to_pixel(fit(y / s, m.y / s, m.height / s, height))};
}

}  // namespace tonvela
