// How the web view should draw its page, from the OpenGL renderer the machine offers.
#pragma once

#include <optional>
#include <string_view>

namespace tonvela {

enum class WebRendering {
  // Composited through OpenGL: cheapest where a GPU does the GL work.
  kAccelerated,
  // Painted on the CPU without compositing: cheapest where OpenGL itself runs on the CPU.
  kUnaccelerated,
};

// True for renderers that rasterise on the CPU: Mesa's llvmpipe, softpipe and swrast (the
// classic "Software Rasterizer"), and the Vulkan-backed lavapipe. Case does not matter.
bool is_software_gl_renderer(std::string_view renderer);

// The renderer string as OpenGL reports it (GL_RENDERER), or nullopt when no OpenGL context
// could be made at all.
WebRendering choose_web_rendering(std::optional<std::string_view> gl_renderer);

}  // namespace tonvela
