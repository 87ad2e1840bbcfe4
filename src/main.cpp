// Tonvela host: one GTK window showing the compiled-in page in a WebKitGTK view.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

namespace {

constexpr const char* kScheme = "tonvela";
constexpr const char* kOrigin = "tonvela://app";
constexpr const char* kResourcePrefix = "/com/merobin/tonvela/page";

const char* mime_for(const std::string& path) {
  auto ends = [&](const char* s) {
    const size_t n = std::strlen(s);
    return path.size() >= n && path.compare(path.size() - n, n, s) == 0;
  };
  if (ends(".html")) return "text/html";
  if (ends(".js")) return "text/javascript";
  if (ends(".css")) return "text/css";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  if (ends(".json")) return "application/json";
  return "application/octet-stream";
}

void serve_page_file(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  const std::string key = std::string(kResourcePrefix) + path;
  GError* error = nullptr;
  GBytes* bytes = g_resources_lookup_data(key.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
  if (!bytes) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(bytes)),
                                   mime_for(path));
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

bool is_own_origin(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri) return false;
  const size_t n = std::strlen(kOrigin);
  return std::strncmp(uri, kOrigin, n) == 0 && (uri[n] == '/' || uri[n] == '\0');
}

// Only our own page may use the microphone, and it may do so without a prompt.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_audio_device(media) &&
        !webkit_user_media_permission_is_for_video_device(media) && is_own_origin(view)) {
      webkit_permission_request_allow(request);
      return TRUE;
    }
  }
  webkit_permission_request_deny(request);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gdk_set_allowed_backends("x11");
  gtk_init(&argc, &argv);

  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, kScheme, serve_page_file, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), kScheme);
#ifdef TONVELA_AUTOMATION
  webkit_web_context_set_automation_allowed(context, TRUE);
#endif

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Tonvela");
  gtk_window_set_default_size(GTK_WINDOW(window), 420, 620);
  gtk_window_move(GTK_WINDOW(window), 20, 20);
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  GdkGeometry min{};
  min.min_width = 200;
  min.min_height = 36;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &min, GDK_HINT_MIN_SIZE);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_webaudio(settings, TRUE);
  GtkWidget* view = webkit_web_view_new_with_settings(settings);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "tonvela://app/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
