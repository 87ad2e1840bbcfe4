#include "web_rendering.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tonvela {
namespace {

bool contains_folded(std::string_view text, std::string_view word) {
  // Iterator algorithms, not ranges: the fuzzing build's clang cannot compile libstdc++'s
  // ranges of this Debian release.
  return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         }) != text.end();
}

}  // namespace

bool is_software_gl_renderer(std::string_view renderer) {
  constexpr std::array<std::string_view, 5> kSoftware = {"llvmpipe", "softpipe", "swrast",
                                                         "software rasterizer", "lavapipe"};
  return std::any_of(kSoftware.begin(), kSoftware.end(),
                     [&](std::string_view w) { return contains_folded(renderer, w); });
}

WebRendering choose_web_rendering(std::optional<std::string_view> gl_renderer) {
  // Compositing rasterises every layer and then blends them all again for each frame; on a
  // CPU-bound OpenGL that doubles the drawing that plain painting does once. Without a usable
  // OpenGL at all there is nothing to accelerate with.
  if (!gl_renderer || gl_renderer->empty() || is_software_gl_renderer(*gl_renderer)) {
    return WebRendering::kUnaccelerated;
  }
  return WebRendering::kAccelerated;
}

}  // namespace tonvela
