#include "core/renderer_memo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "in_child.h"
#include "temp_home.h"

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

// The memo is read before any window appears: a FIFO in its place hung the start, and a link to
// /dev/zero grew the program past 1 GB.
class RendererMemoFile : public testing::TempHome {};

TEST_F(RendererMemoFile, OnlyASmallRegularFileIsRead) {
  namespace fs = std::filesystem;
  const RendererMemo memo{"0123456789abcdef", "llvmpipe (LLVM 15.0.6, 256 bits)"};
  const fs::path real = root_ / "gl-renderer";
  std::ofstream(real) << format_renderer_memo(memo);
  EXPECT_EQ(read_renderer_memo(real), memo);

  const fs::path fifo = root_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path to_zero = root_ / "to-zero";
  fs::create_symlink("/dev/zero", to_zero);
  const fs::path to_real = root_ / "to-real";
  fs::create_symlink(real, to_real);
  const fs::path large = root_ / "large";
  // A real memo, padded past the cap with a long renderer name.
  std::ofstream(large) << format_renderer_memo({"ab", std::string(kMaxRendererMemoBytes, 'x')});
  const fs::path folder = root_ / "folder";
  fs::create_directories(folder);
  for (const fs::path& path : {fifo, to_zero, to_real, large, folder, root_ / "missing"}) {
    // In a child: a read that blocks must end the test as a failure, not hang the run.
    const std::string read = testing::in_child(
        [&] { return read_renderer_memo(path) ? std::string("read") : std::string("refused"); });
    EXPECT_EQ(read, "refused") << path;
  }
  // Up to the cap is read.
  const std::string at_cap = format_renderer_memo({"ab", ""});
  std::ofstream(large, std::ios::trunc)
      << at_cap.substr(0, at_cap.size() - 1)
      << std::string(kMaxRendererMemoBytes - at_cap.size(), 'x') << "\n";
  EXPECT_EQ(fs::file_size(large), kMaxRendererMemoBytes);
  EXPECT_TRUE(read_renderer_memo(large).ok());
}

}  // namespace
}  // namespace tonvela
