// The OpenGL renderer that an earlier start found, kept so that a later start can choose how to
// draw without waiting for a driver to load. The answer holds only while what steers the choice
// of driver (the settings below, the machine's GPUs) is what it was.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace tonvela {

struct RendererMemo {
  // gl_steering() at the time of the answer.
  std::string steering;
  // GL_RENDERER, or nullopt when no OpenGL context could be made.
  std::optional<std::string> renderer;

  bool operator==(const RendererMemo&) const = default;
};

// A fingerprint of what decides which OpenGL driver loads: the environment settings the GL
// loaders read (looked up through `lookup`, nullptr for unset) and the names of the machine's
// render devices (a GPU added or taken away).
std::string gl_steering(const std::function<const char*(const char*)>& lookup,
                        const std::vector<std::string>& render_devices);

// The memo as the text of its file. Line breaks in a renderer name become spaces.
std::string format_renderer_memo(const RendererMemo& memo);

// nullopt for anything but the text format_renderer_memo makes.
std::optional<RendererMemo> parse_renderer_memo(std::string_view text);

// A memo is a few dozen bytes; a renderer name is far shorter than this.
inline constexpr std::size_t kMaxRendererMemoBytes = 4096;

// The memo in the file at `path`, read before any window appears: an error, promptly, for
// anything but a regular file of at most kMaxRendererMemoBytes holding a memo (a FIFO, a link,
// a device).
Result<RendererMemo> read_renderer_memo(const std::string& path);

}  // namespace tonvela
