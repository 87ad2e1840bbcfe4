/*
 * Checks an address against the URL rule, then has GIO start the default handler asynchronously.
 * The callback travels in a heap record that on_launched frees once it has reported the outcome.
 */
#include "opener.h"

#include <string_view>
#include <utility>

#include "process_tuning.h"
#include "url_rule.h"

namespace tonvela::gtk {
namespace {

struct PendingOpen {
  OpenDone done;
};

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingOpen*>(data);
  GError* error = nullptr;
  Status outcome;
  if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
    outcome = Error{error ? error->message : "the address could not be opened"};
  }
  if (error) g_error_free(error);
  // Runs before the delete because the callback lives inside the record.
  if (pending->done) pending->done(std::move(outcome));
  delete pending;
}

}  // namespace

void open_url(GtkWindow* parent, const std::string& url, OpenDone done) {
  if (!url_allowed(url)) {
    if (done) done(Error{"the address is not allowed: " + url});
    return;
  }
  GdkAppLaunchContext* launch =
      gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(parent)));
  untune_launch(G_APP_LAUNCH_CONTEXT(launch));
  g_app_info_launch_default_for_uri_async(url.c_str(), G_APP_LAUNCH_CONTEXT(launch), nullptr,
                                          on_launched, new PendingOpen{std::move(done)});
  g_object_unref(launch);
}

bool open_web_link(GtkWindow* parent, const char* uri) {
  if (!uri) return false;
  const std::string_view u(uri);
  // The match is case-sensitive and comes before the URL rule, so "mailto:a" returns false at
  // once.
  if (!u.starts_with("https://") && !u.starts_with("http://")) return false;
  if (!url_allowed(u)) return false;
  // With no callback, a launch that fails later goes unreported.
  open_url(parent, std::string(u), nullptr);
  return true;
}

}  // namespace tonvela::gtk
