// Asks the maker's service for the recommendation feed on behalf of the page, whose private
// scheme origin no plain file server answers cross-origin requests for.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "result.h"

namespace tonvela::gtk {

// `done` runs on the main loop with the document's text (status 200, at most kMaxFeedBytes,
// within kFeedTimeout), or the reason there is none. With no feed address configured no request
// is made and it runs at once with no document.
using FeedDone = std::function<void(Result<std::optional<std::string>>)>;
void fetch_sponsor_feed(FeedDone done);

}  // namespace tonvela::gtk
