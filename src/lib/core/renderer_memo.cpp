#include "renderer_memo.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "small_file.h"

namespace tonvela {
namespace {

constexpr std::string_view kHeader = "tonvela gl renderer 1\n";
constexpr std::string_view kSteering = "steering ";
constexpr std::string_view kRenderer = "renderer ";
constexpr std::string_view kNoRenderer = "no renderer\n";

// Read by libglvnd, Mesa's loader and drivers, and the NVIDIA driver to pick a vendor, a
// driver or a device.
constexpr std::array<const char*, 12> kSteeringVariables = {
    "LIBGL_ALWAYS_SOFTWARE",
    "GALLIUM_DRIVER",
    "MESA_LOADER_DRIVER_OVERRIDE",
    "LIBGL_DRIVERS_PATH",
    "__EGL_VENDOR_LIBRARY_FILENAMES",
    "__EGL_VENDOR_LIBRARY_DIRS",
    "__GLX_VENDOR_LIBRARY_NAME",
    "__NV_PRIME_RENDER_OFFLOAD",
    "DRI_PRIME",
    "EGL_PLATFORM",
    "LD_LIBRARY_PATH",
    "LD_PRELOAD",
};

// FNV-1a, 64 bits: the same on every build, unlike std::hash.
struct Fingerprint {
  std::uint64_t value = 0xcbf29ce484222325ULL;
  void add(std::string_view text) {
    for (unsigned char c : text) value = (value ^ c) * 0x100000001b3ULL;
    value = (value ^ 0xFFU) * 0x100000001b3ULL;  // ends each part: "ab","c" differs from "a","bc"
  }
};

}  // namespace

std::string gl_steering(const std::function<const char*(const char*)>& lookup,
                        const std::vector<std::string>& render_devices) {
  Fingerprint print;
  for (const char* name : kSteeringVariables) {
    const char* value = lookup(name);
    print.add(name);
    print.add(value ? "set" : "unset");
    print.add(value ? value : "");
  }
  std::vector<std::string> devices = render_devices;
  std::sort(devices.begin(), devices.end());  // a folder lists them in no fixed order
  for (const std::string& device : devices) print.add(device);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016" PRIx64, print.value);
  return hex;
}

std::string format_renderer_memo(const RendererMemo& memo) {
  std::string text(kHeader);
  text.append(kSteering).append(memo.steering).append("\n");
  if (!memo.renderer) return text.append(kNoRenderer);
  std::string name = *memo.renderer;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return text.append(kRenderer).append(name).append("\n");
}

std::optional<RendererMemo> parse_renderer_memo(std::string_view text) {
  if (!text.starts_with(kHeader)) return std::nullopt;
  text.remove_prefix(kHeader.size());
  const std::size_t end = text.find('\n');
  if (!text.starts_with(kSteering) || end == std::string_view::npos) return std::nullopt;
  RendererMemo memo;
  memo.steering = std::string(text.substr(kSteering.size(), end - kSteering.size()));
  if (memo.steering.empty()) return std::nullopt;
  text.remove_prefix(end + 1);
  if (text == kNoRenderer) return memo;
  if (!text.starts_with(kRenderer) || !text.ends_with('\n')) return std::nullopt;
  text.remove_prefix(kRenderer.size());
  text.remove_suffix(1);
  if (text.find('\n') != std::string_view::npos) return std::nullopt;
  memo.renderer = std::string(text);
  return memo;
}

Result<RendererMemo> read_renderer_memo(const std::string& path) {
  // The program writes the memo by renaming a new file over it, never through a link.
  const auto text = read_small_file(path, kMaxRendererMemoBytes, /*follow_link=*/false);
  if (!text) return Error{text.error()};
  auto memo = parse_renderer_memo(*text);
  if (!memo) return Error{"it holds no renderer memo"};
  return std::move(*memo);
}

}  // namespace tonvela
