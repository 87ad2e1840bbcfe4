// Files the page offers for download (the CSV exports) land in the user's download folder.
#pragma once

#include <webkit2/webkit2.h>

namespace tonvela::gtk {

// Accepts downloads that our own page started from a blob it made, in `view`, and saves each
// under its own name in the XDG download folder (else the home folder), never over an existing
// file. Every other download is cancelled. A failure tells nobody.
void install_download_policy(WebKitWebContext* context, WebKitWebView* view);

}  // namespace tonvela::gtk
