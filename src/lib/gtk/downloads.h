// Files the page offers for download (the CSV exports) land in the user's download folder.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "result.h"

namespace tonvela::gtk {

// Accepts downloads that our own page started from a blob it made, in `view`, and saves each
// under its own name in the XDG download folder (else the home folder), never over an existing
// file. Every other download is cancelled. A failure tells nobody.
void install_download_policy(WebKitWebContext* context, WebKitWebView* view);

// Writes `text` as `name` into the same folder, under the same naming rule, without going
// through the web view: the page's exports inside the program. The saved path, or the reason
// it could not be saved.
Result<std::string> save_text_download(const std::string& name, const std::string& text);

}  // namespace tonvela::gtk
