// Mini-mode window geometry: pure arithmetic, no window involved.
#pragma once

#include <string_view>

#include "manifest.h"

namespace tonvela {

struct Monitor {
  int x, y, width, height;  // physical pixels of the desktop
  double scale;             // physical pixels per logical pixel
};

struct Point {
  int x, y;  // logical pixels
  friend bool operator==(const Point&, const Point&) = default;
};

inline constexpr int kMiniBarWidth = 280;
inline constexpr int kMiniBarDefaultHeight = 44;
inline constexpr int kMiniBarMargin = 16;
// Leaving the mini bar gives the main window back its default size.
inline constexpr int kRestoredWidth = kMainWindow.width;
inline constexpr int kRestoredHeight = kMainWindow.height;

// Outer top-left corner of the mini bar: 16 px from the top and from the right edge, or from
// the left edge when position is exactly "top-left" (case matters).
Point mini_bar_origin(const Monitor& monitor, std::string_view position);

// Outer top-left corner that centres a window on the monitor, or the monitor's top-left corner
// when the window is larger than the monitor.
Point centred_origin(const Monitor& monitor, int width = kRestoredWidth,
                     int height = kRestoredHeight);

// Where a window whose saved outer top-left corner is (x, y), in physical pixels on this
// monitor, is placed: where it was, unless less than half of its width or height (width ×
// height logical pixels) would lie on the monitor; then moved in just far enough that half
// does. A window the user left partly beyond an edge stays so, while a corner saved near the
// far edge (a monitor since made smaller, a hand-edited file) no longer leaves the window all
// but out of sight.
Point restored_origin(const Monitor& monitor, double x, double y, int width = kRestoredWidth,
                      int height = kRestoredHeight);

}  // namespace tonvela
