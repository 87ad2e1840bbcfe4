#include "feed.h"

#include <libsoup/soup.h>

#include <memory>

#include "feed_address.h"
#include "manifest.h"

namespace tonvela::gtk {
namespace {

#ifdef TONVELA_AUTOMATION
constexpr bool kAllowLoopbackHttp = true;
#else
constexpr bool kAllowLoopbackHttp = false;
#endif

constexpr gsize kChunk = 16 * 1024;

SoupSession* session() {
  // One session for the process: it keeps connections for the next hour's request.
  static SoupSession* shared = soup_session_new();
  return shared;
}

struct Request {
  FeedDone done;
  GCancellable* cancellable = g_cancellable_new();
  guint timer = 0;
  bool timed_out = false;
  SoupMessage* message = nullptr;
  GInputStream* stream = nullptr;
  std::string body;

  ~Request() {
    if (timer) g_source_remove(timer);
    if (stream) g_object_unref(stream);
    if (message) g_object_unref(message);
    g_object_unref(cancellable);
  }
};

void finish(Request* request, std::optional<std::string> body, std::string error) {
  std::unique_ptr<Request> owned(request);
  if (request->timed_out) {
    body.reset();
    error = "the feed did not answer within " + std::to_string(kFeedTimeout.count()) + " ms";
  }
  FeedDone done = std::move(request->done);
  owned.reset();
  done(std::move(body), std::move(error));
}

void read_more(Request* request);

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<Request*>(data);
  GError* error = nullptr;
  GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
  if (!bytes) {
    std::string text = error ? error->message : "the feed could not be read";
    g_clear_error(&error);
    finish(request, std::nullopt, std::move(text));
    return;
  }
  gsize size = 0;
  const auto* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  if (size == 0) {
    g_bytes_unref(bytes);
    std::string body = std::move(request->body);
    finish(request, std::move(body), {});
    return;
  }
  request->body.append(chunk, size);
  g_bytes_unref(bytes);
  if (request->body.size() > kMaxFeedBytes) {
    // Closing the stream drops the connection; the rest is never read.
    g_cancellable_cancel(request->cancellable);
    finish(request, std::nullopt,
           "the feed is larger than " + std::to_string(kMaxFeedBytes) + " bytes");
    return;
  }
  read_more(request);
}

void read_more(Request* request) {
  g_input_stream_read_bytes_async(request->stream, kChunk, G_PRIORITY_DEFAULT, request->cancellable,
                                  on_read, request);
}

void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<Request*>(data);
  GError* error = nullptr;
  GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
  if (!stream) {
    std::string text = error ? error->message : "the feed could not be requested";
    g_clear_error(&error);
    finish(request, std::nullopt, std::move(text));
    return;
  }
  request->stream = stream;
  const guint status = soup_message_get_status(request->message);
  if (status != SOUP_STATUS_OK) {
    g_cancellable_cancel(request->cancellable);
    finish(request, std::nullopt, "the feed answered with status " + std::to_string(status));
    return;
  }
  read_more(request);
}

gboolean on_timeout(gpointer data) {
  auto* request = static_cast<Request*>(data);
  request->timer = 0;
  request->timed_out = true;
  // The pending step then fails as cancelled and finishes the request.
  g_cancellable_cancel(request->cancellable);
  return G_SOURCE_REMOVE;
}

}  // namespace

void fetch_sponsor_feed(FeedDone done) {
  const auto url = sponsor_feed_url(kSponsorFeedBase, kAllowLoopbackHttp);
  if (!url) {
    done(std::nullopt, {});
    return;
  }
  auto* request = new Request;
  request->done = std::move(done);
  request->message = soup_message_new(SOUP_METHOD_GET, url->c_str());
  if (!request->message) {
    finish(request, std::nullopt, "the feed address is not valid");
    return;
  }
  // A redirect could lead anywhere, http included: it counts as a failed answer.
  soup_message_add_flags(request->message, SOUP_MESSAGE_NO_REDIRECT);
  request->timer = g_timeout_add(static_cast<guint>(kFeedTimeout.count()), on_timeout, request);
  soup_session_send_async(session(), request->message, G_PRIORITY_DEFAULT, request->cancellable,
                          on_sent, request);
}

}  // namespace tonvela::gtk
