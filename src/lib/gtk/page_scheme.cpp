/*
 * Answers WebKit's requests for the page's own scheme from registered GResource data. Once the
 * scheme is registered on a context, each request ends in one of two ways: a stream over the
 * resource's bytes, or an error.
 */
#include "page_scheme.h"

#include <gio/gio.h>

#include <string>
#include <string_view>

#include "origin.h"

namespace tonvela::gtk {
namespace {

constexpr const char* kResourcePrefix = "/com/merobin/tonvela/page";

const char* mime_for(std::string_view path) {
  // Matches the end of the path, case-sensitively: "/app.js" gives text/javascript, while
  // "/app.JS" falls through to the generic type.
  auto ends = [&](std::string_view s) { return path.ends_with(s); };
  if (ends(".html")) return "text/html";
  if (ends(".js")) return "text/javascript";
  if (ends(".css")) return "text/css";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  if (ends(".json")) return "application/json";
  if (ends(".woff2")) return "font/woff2";
  return "application/octet-stream";
}

void serve_page_file(WebKitURISchemeRequest* request, gpointer) {
  // Only one host exists; anything else under the scheme is not ours to serve.
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_own_origin(uri)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown address");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  // The path keeps its leading slash, so "/" becomes kResourcePrefix followed by "/index.html".
  const std::string key = std::string(kResourcePrefix) + path;
  GError* error = nullptr;
  GBytes* bytes = g_resources_lookup_data(key.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
  if (!bytes) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The stream takes its own reference to the bytes, so the unrefs below drop only this
  // function's.
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(bytes)),
                                   mime_for(path));
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void register_page_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kPageScheme, serve_page_file, nullptr, nullptr);
  // Marked secure so that WebKit does not treat the scheme as insecure mixed content.
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), kPageScheme);
}

}  // namespace tonvela::gtk
