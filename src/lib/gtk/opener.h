// Opens addresses in the user's default program (the browser, for web addresses).
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace tonvela::gtk {

// Opens the URL when the URL rule allows it. Returns the refusal or the system's error text.
std::optional<std::string> open_url(GtkWindow* parent, const std::string& url);

// For links the page tries to follow inside the view: only web addresses that the URL rule
// allows leave the program, to the default browser. Returns true when it was handed over.
bool open_web_link(GtkWindow* parent, const char* uri);

}  // namespace tonvela::gtk
