/*
 * Runs an HTTP GET as a chain of main-loop callbacks that pass one heap-allocated request along: a
 * send, then either a read loop that collects the body or, for a followed redirect, another send.
 * One step that uses the request is pending at a time, and whichever callback ends the chain frees
 * the request and reports to the caller. The timers do not end it themselves: they set a flag and
 * cancel the pending step, whose callback then finishes.
 */
#include "fetch.h"

#include <memory>

#include "update_check.h"

namespace tonvela::gtk {
namespace {

constexpr gsize kChunk = 64 * 1024;
constexpr int kMaxRedirects = 5;

// Owned by the chain of callbacks, which hold it as a raw pointer; finish() deletes it, so nothing
// may use it after calling finish() or fail().
struct Request {
  Request(SoupSession* s, std::string w, const FetchLimits& l, FetchDone d)
      : session(s), what(std::move(w)), limits(l), done(std::move(d)) {}

  SoupSession* session;
  std::string what;
  FetchLimits limits;
  FetchDone done;
  GCancellable* cancellable = g_cancellable_new();
  guint timer = 0;
  bool timed_out = false;
  guint deadline_timer = 0;
  bool past_deadline = false;
  int redirects = 0;
  SoupMessage* message = nullptr;
  GInputStream* stream = nullptr;
  std::string body;

  // A timer left running would fire with a pointer to freed memory, so both are removed here
  // unless already spent.
  ~Request() {
    if (timer) g_source_remove(timer);
    if (deadline_timer) g_source_remove(deadline_timer);
    if (stream) g_object_unref(stream);
    if (message) g_object_unref(message);
    g_object_unref(cancellable);
  }
};

// A recorded time limit replaces the result, even a complete answer, because a cancelled step
// reports only a general cancellation text. The deadline is looked at first when both ran out.
void finish(Request* request, Result<FetchAnswer> result) {
  std::unique_ptr<Request> owned(request);
  if (request->past_deadline) {
    result = Error{request->what + " did not arrive within " +
                   std::to_string(request->limits.deadline.count()) + " ms"};
  } else if (request->timed_out) {
    const std::string ms = std::to_string(request->limits.timeout.count()) + " ms";
    result =
        Error{request->limits.timeout_is_stall ? request->what + " stopped arriving for " + ms
                                               : request->what + " did not answer within " + ms};
  }
  // Taken out first, since the request, with its timers and stream, is gone before the callback
  // runs.
  FetchDone done = std::move(request->done);
  owned.reset();
  done(std::move(result));
}

void fail(Request* request, std::string error) { finish(request, Error{std::move(error)}); }

// One of the request's timers ran out: `timer` is spent and `reason` says which it was.
gboolean time_up(Request* request, guint& timer, bool& reason) {
  // Returning G_SOURCE_REMOVE ends the source, so the id is cleared to keep arm_timer() and the
  // destructor from removing it again.
  timer = 0;
  reason = true;
  // The pending step then fails as cancelled and finishes the request.
  g_cancellable_cancel(request->cancellable);
  return G_SOURCE_REMOVE;
}

gboolean on_timeout(gpointer data) {
  auto* request = static_cast<Request*>(data);
  return time_up(request, request->timer, request->timed_out);
}

gboolean on_deadline(gpointer data) {
  auto* request = static_cast<Request*>(data);
  return time_up(request, request->deadline_timer, request->past_deadline);
}

// Starts the time limit afresh: with a timeout of 30000 ms, a chunk arriving after 20000 ms moves
// the expiry to 50000 ms.
void arm_timer(Request* request) {
  if (request->timer) g_source_remove(request->timer);
  request->timer =
      g_timeout_add(static_cast<guint>(request->limits.timeout.count()), on_timeout, request);
}

void read_more(Request* request);
void send(Request* request, const std::string& url);

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<Request*>(data);
  GError* error = nullptr;
  GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
  if (!bytes) {
    std::string text = error ? error->message : request->what + " could not be read";
    g_clear_error(&error);
    fail(request, std::move(text));
    return;
  }
  gsize size = 0;
  const auto* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  if (size == 0) {
    g_bytes_unref(bytes);
    std::string body = std::move(request->body);
    finish(request, FetchAnswer{.status = SOUP_STATUS_OK, .body = std::move(body)});
    return;
  }
  request->body.append(chunk, size);
  g_bytes_unref(bytes);
  // Checked after each append, so the body exceeds the cap by at most one chunk: with a cap of
  // 100000, a first chunk of 65536 passes and a second full one makes 131072 and fails.
  if (request->body.size() > request->limits.max_bytes) {
    // Closing the stream drops the connection; the rest is never read.
    g_cancellable_cancel(request->cancellable);
    fail(request,
         request->what + " is larger than " + std::to_string(request->limits.max_bytes) + " bytes");
    return;
  }
  // Otherwise the timer armed in fetch() keeps running and covers the whole request.
  if (request->limits.timeout_is_stall) arm_timer(request);
  read_more(request);
}

void read_more(Request* request) {
  g_input_stream_read_bytes_async(request->stream, kChunk, G_PRIORITY_DEFAULT, request->cancellable,
                                  on_read, request);
}

// The next address when the answer is a redirect to be followed; empty when it is not one.
std::string redirect_target(Request* request, std::string& error) {
  const guint status = soup_message_get_status(request->message);
  if (!request->limits.follow_https_redirects || !SOUP_STATUS_IS_REDIRECTION(status)) return {};
  const char* location =
      soup_message_headers_get_one(soup_message_get_response_headers(request->message), "Location");
  // Without a Location the redirect status is passed on as an ordinary answer.
  if (!location) return {};
  GError* parse_error = nullptr;
  // Location may be relative: "/b" keeps the scheme and host of the address just asked.
  GUri* next = g_uri_parse_relative(soup_message_get_uri(request->message), location,
                                    G_URI_FLAGS_ENCODED, &parse_error);
  if (!next) {
    g_clear_error(&parse_error);
    error = request->what + " was redirected to an address that cannot be read";
    return {};
  }
  char* text = g_uri_to_string(next);
  std::string url = text;
  g_free(text);
  g_uri_unref(next);
  if (!is_https_address(url)) {
    error = request->what + " was redirected away from https";
    return {};
  }
  // The count includes this redirect: the fifth is followed, the sixth makes 6 > 5 and fails.
  if (++request->redirects > kMaxRedirects) {
    error = request->what + " was redirected too often";
    return {};
  }
  return url;
}

void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<Request*>(data);
  GError* error = nullptr;
  GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
  if (!stream) {
    std::string text = error ? error->message : request->what + " could not be requested";
    g_clear_error(&error);
    fail(request, std::move(text));
    return;
  }
  request->stream = stream;
  const guint status = soup_message_get_status(request->message);
  if (status == SOUP_STATUS_OK) {
    if (request->limits.timeout_is_stall) arm_timer(request);
    read_more(request);
    return;
  }
  std::string redirect_error;
  const std::string next = redirect_target(request, redirect_error);
  // The rest of this answer is never read; closing the stream drops it.
  g_input_stream_close_async(stream, G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
  g_object_unref(stream);
  // Cleared so that the destructor does not release it a second time.
  request->stream = nullptr;
  if (!redirect_error.empty()) {
    fail(request, std::move(redirect_error));
  } else if (!next.empty()) {
    send(request, next);
  } else {
    finish(request, FetchAnswer{.status = status, .body = {}});
  }
}

// Also used for each redirect hop, without rearming the timer: the hops share the time that
// fetch() started.
void send(Request* request, const std::string& url) {
  if (request->message) g_object_unref(request->message);
  request->message = soup_message_new(SOUP_METHOD_GET, url.c_str());
  if (!request->message) {
    fail(request, "the address of " + request->what + " is not valid");
    return;
  }
  // Redirects are followed here, where each target is checked, or not at all.
  soup_message_add_flags(request->message, SOUP_MESSAGE_NO_REDIRECT);
  soup_session_send_async(request->session, request->message, G_PRIORITY_DEFAULT,
                          request->cancellable, on_sent, request);
}

}  // namespace

void fetch(SoupSession* session, const std::string& url, const std::string& what,
           const FetchLimits& limits, FetchDone done) {
  auto* request = new Request(session, what, limits, std::move(done));
  arm_timer(request);
  if (limits.deadline.count() > 0) {
    request->deadline_timer =
        g_timeout_add(static_cast<guint>(limits.deadline.count()), on_deadline, request);
  }
  // Must come last: an invalid address finishes and deletes the request within this call, and
  // `done` then runs before fetch() returns.
  send(request, url);
}

}  // namespace tonvela::gtk
