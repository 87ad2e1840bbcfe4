// The name of the OpenGL renderer that the web view would composite with.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

#include "renderer_memo.h"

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

  // False when the child gave no answer in time (renderer() is then nullopt too, but says
  // nothing about the machine).
  bool answered() const { return answered_; }

  // Calls `then` from the main loop once the child has answered, without waiting for it here.
  // Not called when it gives no answer.
  void when_answered(std::function<void(const std::optional<std::string>&)> then);

 private:
  pid_t child_ = -1;
  int pipe_ = -1;
  bool collected_ = false;
  bool answered_ = false;
  std::optional<std::string> renderer_;
  unsigned watch_ = 0;
  std::function<void(const std::optional<std::string>&)> then_;
};

// gl_steering() of this process and machine.
std::string current_gl_steering();

// The memo kept in `folder`, or why there is no readable one.
Result<RendererMemo> load_renderer_memo(const std::string& folder);

// Replaces the memo in `folder` as a whole. A memo that cannot be written is not kept: the next
// start asks the driver again.
void save_renderer_memo(const std::string& folder, const RendererMemo& memo);

}  // namespace tonvela::gtk
