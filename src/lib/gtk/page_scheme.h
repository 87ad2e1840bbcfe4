// Serves the compiled-in page from the secure tonvela:// scheme.
#pragma once

#include <webkit2/webkit2.h>

namespace tonvela::gtk {

inline constexpr const char* kPageEntryUri = "tonvela://app/index.html";

// Registers the scheme on the context and marks it secure, so getUserMedia is available.
void register_page_scheme(WebKitWebContext* context);

}  // namespace tonvela::gtk
