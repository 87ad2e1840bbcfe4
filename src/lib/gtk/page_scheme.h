// Serves the compiled-in page from the secure tonvela:// scheme and says what counts as the
// page's own origin.
#pragma once

#include <webkit2/webkit2.h>

namespace tonvela::gtk {

inline constexpr const char* kPageEntryUri = "tonvela://app/index.html";

// Registers the scheme on the context and marks it secure, so getUserMedia is available.
void register_page_scheme(WebKitWebContext* context);

// True for addresses of our own origin, tonvela://app (any path, query or fragment).
bool is_own_origin(const char* uri);

}  // namespace tonvela::gtk
