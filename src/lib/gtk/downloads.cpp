#include "downloads.h"

#include <glib/gstdio.h>

#include <string>

#include "download_name.h"
#include "origin.h"

namespace tonvela::gtk {
namespace {

std::string download_folder() {
  const char* xdg = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return xdg ? xdg : g_get_home_dir();
}

gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer) {
  const auto name = checked_download_name(suggested ? suggested : "");
  const std::string folder = download_folder();
  const auto path = name ? free_download_path(folder, *name,
                                              [](const std::string& p) {
                                                return g_file_test(p.c_str(), G_FILE_TEST_EXISTS);
                                              })
                         : std::nullopt;
  g_autofree char* uri = path ? g_filename_to_uri(path->c_str(), nullptr, nullptr) : nullptr;
  if (!uri) {
    webkit_download_cancel(download);
    return TRUE;
  }
  g_mkdir_with_parents(folder.c_str(), 0700);
  // A file that appears between the check and the write makes the download fail instead.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* view = static_cast<WebKitWebView*>(data);
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  const bool ours = webkit_download_get_web_view(download) == view &&
                    is_own_origin(webkit_web_view_get_uri(view)) && uri && is_own_blob(uri);
  if (!ours) {
    webkit_download_cancel(download);
    return;
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

}  // namespace

void install_download_policy(WebKitWebContext* context, WebKitWebView* view) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), view);
}

}  // namespace tonvela::gtk
