#include "process_tuning.h"

#include <glib.h>

#include <string>
#include <vector>

namespace tonvela::gtk {
namespace {

// The names this process set itself, not the user.
std::vector<std::string>& added() {
  static std::vector<std::string> names;
  return names;
}

void add(const char* name, const char* value) {
  if (g_getenv(name)) return;
  g_setenv(name, value, TRUE);
  added().emplace_back(name);
}

}  // namespace

void tune_process(WebRendering rendering) {
  if (rendering == WebRendering::kUnaccelerated) {
    // Where OpenGL runs on the CPU the page is painted without it, yet the toolkit (choosing
    // its GL visuals) and the web engine (looking for a GPU to share buffers with) would
    // still load the driver into this process: with Mesa that is all of LLVM, some 20 MB
    // kept for the whole run for nothing.
    add("GDK_GL", "disable");
    add("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
    // Only an explicit render device keeps the engine from opening an OpenGL display to look
    // for one. Without buffer sharing nothing ever opens it, and a software renderer has none.
    add("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null");
  }
  // The audio library's default of about 10 ms per transfer wakes the page process's capture
  // and Web Audio threads a hundred times a second each, a third of what monitoring costs with
  // the window hidden. 30 ms, about one of the views' redraws, still gives each redraw fresh
  // sound. Read by the audio library in the page process, which inherits it.
  add("PULSE_LATENCY_MSEC", "30");
  // The page's script engine lets its heap grow by 32 MB before it collects. While monitoring,
  // the page makes some 400 KB of short-lived objects a second and keeps about 5 MB, so the
  // page process swung by some 30 MB, once a minute or so, and the peaks were all that memory
  // figures showed. At 16 MB the swing halves; the collections that come twice as often cost
  // no CPU that a run could tell apart.
  add("JSC_largeHeapSize", "16777216");
}

void untune_launch(GAppLaunchContext* launch) {
  for (const std::string& name : added()) g_app_launch_context_unsetenv(launch, name.c_str());
}

void untune_process() {
  for (const std::string& name : added()) g_unsetenv(name.c_str());
}

}  // namespace tonvela::gtk
