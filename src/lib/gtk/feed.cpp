#include "feed.h"

#include <libsoup/soup.h>

#include "feed_address.h"
#include "fetch.h"
#include "manifest.h"

namespace tonvela::gtk {
namespace {

#ifdef TONVELA_AUTOMATION
constexpr bool kAllowLoopbackHttp = true;
#else
constexpr bool kAllowLoopbackHttp = false;
#endif

SoupSession* session() {
  // One session for the process: it keeps connections for the next hour's request.
  static SoupSession* shared = soup_session_new();
  return shared;
}

}  // namespace

void fetch_sponsor_feed(FeedDone done) {
  const auto url = sponsor_feed_url(kSponsorFeedBase, kAllowLoopbackHttp);
  if (!url) {
    done(std::optional<std::string>());
    return;
  }
  // A redirect could lead anywhere, http included: it counts as a failed answer.
  const FetchLimits limits{.timeout = kFeedTimeout, .max_bytes = kMaxFeedBytes};
  fetch(session(), *url, "the feed", limits, [done = std::move(done)](Result<FetchAnswer> result) {
    if (!result) {
      done(Error{result.error()});
    } else if (result->status != SOUP_STATUS_OK) {
      done(Error{"the feed answered with status " + std::to_string(result->status)});
    } else {
      done(std::optional<std::string>(std::move(result->body)));
    }
  });
}

}  // namespace tonvela::gtk
