#include "core/web_rendering.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace tonvela {
namespace {

TEST(WebRendering, SoftwareRenderersPaintWithoutCompositingGpusComposite) {
  const struct {
    std::optional<std::string_view> renderer;
    WebRendering expected;
  } cases[] = {
      // Mesa on a machine without a GPU, as Mesa 22 and later name it.
      {"llvmpipe (LLVM 15.0.6, 256 bits)", WebRendering::kUnaccelerated},
      {"softpipe", WebRendering::kUnaccelerated},
      {"Software Rasterizer", WebRendering::kUnaccelerated},
      {"swrast", WebRendering::kUnaccelerated},
      {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))",
       WebRendering::kUnaccelerated},
      {"zink (Lavapipe)", WebRendering::kUnaccelerated},
      {"LLVMPIPE", WebRendering::kUnaccelerated},
      // Real GPUs.
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", WebRendering::kAccelerated},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)",
       WebRendering::kAccelerated},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", WebRendering::kAccelerated},
      {"virgl (NVIDIA GeForce GTX 1080)", WebRendering::kAccelerated},
      // No OpenGL at all, or a context that reports nothing.
      {std::nullopt, WebRendering::kUnaccelerated},
      {"", WebRendering::kUnaccelerated},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.renderer.value_or("(no OpenGL)"));
    EXPECT_EQ(choose_web_rendering(tc.renderer), tc.expected);
  }
}

}  // namespace
}  // namespace tonvela
