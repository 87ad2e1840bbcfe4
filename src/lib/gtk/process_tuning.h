// Settings this process gives the toolkit, the web engine and the audio library through its
// environment, where they offer no other way. They are meant for this program alone: programs
// it starts (the browser for a link, the program itself after an update) get the environment
// the user started it with.
#pragma once

#include <gio/gio.h>

#include "web_rendering.h"

namespace tonvela::gtk {

// Before the toolkit opens the display, and so before the web engine's processes start.
// Where the page is painted without OpenGL (`rendering` unaccelerated), keeps the driver out
// of this process; always sets the audio transfer size for the page process. A variable the
// user has set is left as it is.
void tune_process(WebRendering rendering);

// Takes what tune_process added back out of the environment of a program about to be started
// through `launch`.
void untune_launch(GAppLaunchContext* launch);

// Takes what tune_process added back out of this process's own environment, for an exec.
void untune_process();

}  // namespace tonvela::gtk
