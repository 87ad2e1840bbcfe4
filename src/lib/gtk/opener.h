// Opens addresses in the user's default program (the browser, for web addresses).
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "result.h"

namespace tonvela::gtk {

// Told once how an open ended: ok when the default program was started, otherwise the refusal
// or the system's error text.
using OpenDone = std::function<void(Status)>;

// Opens the URL when the URL rule allows it. A refused URL is reported before this returns;
// otherwise the launch runs on the main loop without blocking it (finding and starting the
// default program can mean waiting on D-Bus activation) and `done` is told when it ends.
// `done` may be empty.
void open_url(GtkWindow* parent, const std::string& url, OpenDone done);

// For links the page tries to follow inside the view: only web addresses that the URL rule
// allows leave the program, to the default browser, without waiting for the launch. Returns
// true when the launch was started.
bool open_web_link(GtkWindow* parent, const char* uri);

}  // namespace tonvela::gtk
