#include "opener.h"

#include <string_view>

#include "url_rule.h"

namespace tonvela::gtk {

std::optional<std::string> open_url(GtkWindow* parent, const std::string& url) {
  if (!url_allowed(url)) return "opener.open_url: the address is not allowed: " + url;
  GdkAppLaunchContext* launch =
      gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(parent)));
  GError* error = nullptr;
  const gboolean ok =
      g_app_info_launch_default_for_uri(url.c_str(), G_APP_LAUNCH_CONTEXT(launch), &error);
  g_object_unref(launch);
  if (ok) return std::nullopt;
  std::string text = error ? error->message : "the address could not be opened";
  if (error) g_error_free(error);
  return "opener.open_url: " + text;
}

bool open_web_link(GtkWindow* parent, const char* uri) {
  if (!uri) return false;
  const std::string_view u(uri);
  if (!u.starts_with("https://") && !u.starts_with("http://")) return false;
  return !open_url(parent, std::string(u)).has_value();
}

}  // namespace tonvela::gtk
