// Asks the maker's service for the recommendation feed on behalf of the page, whose private
// scheme origin no plain file server answers cross-origin requests for.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tonvela::gtk {

// `done` runs on the main loop with the document's text (status 200, at most kMaxFeedBytes,
// within kFeedTimeout), or nullopt and the reason. With no feed address configured no request
// is made and it runs at once with nullopt and an empty reason.
using FeedDone = std::function<void(std::optional<std::string> body, std::string error)>;
void fetch_sponsor_feed(FeedDone done);

}  // namespace tonvela::gtk
