// The name of the OpenGL renderer that the web view would composite with.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace tonvela::gtk {

// GL_RENDERER of a throw-away OpenGL ES context on the default EGL display (Mesa's surfaceless
// one where offered), asked in a short-lived child process that is started by the constructor
// and answers in some tens of milliseconds. Starting it first thing lets that time pass while
// the rest of the program starts, instead of holding up the window.
class GlRendererProbe {
 public:
  GlRendererProbe();
  // A probe whose answer was never taken is ended and reaped.
  ~GlRendererProbe();
  GlRendererProbe(const GlRendererProbe&) = delete;
  GlRendererProbe& operator=(const GlRendererProbe&) = delete;

  // The renderer's name; nullopt when none could be made, or none came within two seconds of
  // this call. Waits for the child on the first call; later calls give the same answer.
  const std::optional<std::string>& renderer();

 private:
  pid_t child_ = -1;
  int pipe_ = -1;
  bool collected_ = false;
  std::optional<std::string> renderer_;
};

}  // namespace tonvela::gtk
