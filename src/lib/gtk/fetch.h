// One GET request over libsoup on the main loop, read into memory within a time limit and a
// size cap. The feed and the updater ask their servers through it.
#pragma once

#include <libsoup/soup.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "result.h"

namespace tonvela::gtk {

struct FetchLimits {
  std::chrono::milliseconds timeout;
  // false: the whole request must end within `timeout`. true: only a pause in the answer may
  // not last longer (a large download on a slow line keeps going while bytes arrive).
  bool timeout_is_stall = false;
  // Zero: none. Otherwise the whole request must end within it, whatever `timeout` allows: a
  // server that sends a byte just before each stall would hold it open for good.
  std::chrono::milliseconds deadline{0};
  std::size_t max_bytes;
  // Redirects to https addresses are followed (a few at most); one elsewhere fails the
  // request. Without this a redirect is an answer like any other status.
  bool follow_https_redirects = false;
};

struct FetchAnswer {
  unsigned status = 0;
  std::string body;  // read only for status 200
};

// `what` names the resource in error texts ("the feed"). `done` runs on the main loop, with the
// answer or why no answer came or it was not read.
using FetchDone = std::function<void(Result<FetchAnswer>)>;
void fetch(SoupSession* session, const std::string& url, const std::string& what,
           const FetchLimits& limits, FetchDone done);

}  // namespace tonvela::gtk
