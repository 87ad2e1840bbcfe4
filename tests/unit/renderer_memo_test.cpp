#include "core/renderer_memo.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tonvela {
namespace {

TEST(RendererMemo, ReadsBackWhatItWrites) {
  const RendererMemo memos[] = {
      {"0123456789abcdef", "llvmpipe (LLVM 15.0.6, 256 bits)"},
      {"0123456789abcdef", "NVIDIA GeForce RTX 3060/PCIe/SSE2"},
      {"0123456789abcdef", ""},            // a context that names no renderer
      {"0123456789abcdef", std::nullopt},  // no context at all
  };
  for (const RendererMemo& memo : memos) {
    SCOPED_TRACE(memo.renderer.value_or("(none)"));
    EXPECT_EQ(parse_renderer_memo(format_renderer_memo(memo)), memo);
  }
  // A name with a line break cannot end the record early or add a line of its own.
  EXPECT_EQ(parse_renderer_memo(format_renderer_memo({"ab", "one\ntwo\r"})),
            (RendererMemo{"ab", "one two "}));
}

TEST(RendererMemo, AnythingElseIsNoMemo) {
  const std::string valid = "tonvela gl renderer 1\nsteering ab\nrenderer llvmpipe\n";
  ASSERT_TRUE(parse_renderer_memo(valid));
  const char* broken[] = {
      "",
      "tonvela gl renderer 2\nsteering ab\nrenderer llvmpipe\n",  // another format
      "tonvela gl renderer 1\nsteering ab\nrenderer llvmpipe",    // cut short
      "tonvela gl renderer 1\nsteering ab\n",
      "tonvela gl renderer 1\nsteering \nrenderer llvmpipe\n",
      "tonvela gl renderer 1\nrenderer llvmpipe\n",
      "tonvela gl renderer 1\nsteering ab\nrenderer llvmpipe\nrenderer NVIDIA\n",
      "tonvela gl renderer 1\nsteering ab\nno renderer\nextra\n",
      "\xEF\xBB\xBFtonvela gl renderer 1\nsteering ab\nno renderer\n",
  };
  for (const char* text : broken) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_renderer_memo(text), std::nullopt);
  }
}

TEST(RendererMemo, SteeringChangesWithWhatPicksTheDriver) {
  const auto steering = [](std::map<std::string, std::string> vars,
                           std::vector<std::string> devices = {"card0", "renderD128"}) {
    return gl_steering(
        [&](const char* name) -> const char* {
          auto it = vars.find(name);
          return it == vars.end() ? nullptr : it->second.c_str();
        },
        devices);
  };
  const std::string plain = steering({});
  EXPECT_EQ(plain.size(), 16U);
  // Unrelated settings and the devices' listing order change nothing.
  EXPECT_EQ(steering({{"HOME", "/home/a"}, {"GDK_GL", "disable"}}), plain);
  EXPECT_EQ(steering({}, {"renderD128", "card0"}), plain);

  const std::string others[] = {
      steering({{"LIBGL_ALWAYS_SOFTWARE", "1"}}),
      steering({{"LIBGL_ALWAYS_SOFTWARE", ""}}),  // set but empty is not unset
      steering({{"DRI_PRIME", "1"}}),
      steering({{"__GLX_VENDOR_LIBRARY_NAME", "nvidia"}}),
      steering({{"LD_LIBRARY_PATH", "/opt/gl"}}),
      steering({}, {"card0", "renderD128", "renderD129"}),  // a second GPU
      steering({}, {}),
  };
  for (std::size_t i = 0; i < std::size(others); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(others[i], plain);
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(others[i], others[j]);
  }
}

}  // namespace
}  // namespace tonvela
