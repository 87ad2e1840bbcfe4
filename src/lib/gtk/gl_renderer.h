// The name of the OpenGL renderer that the web view would composite with.
#pragma once

#include <optional>
#include <string>

namespace tonvela::gtk {

// GL_RENDERER of a throw-away OpenGL ES context on the default EGL display (Mesa's surfaceless
// one where offered), asked in a short-lived child process; nullopt when none can be made
// within two seconds. Takes some tens of milliseconds.
std::optional<std::string> probe_gl_renderer();

}  // namespace tonvela::gtk
