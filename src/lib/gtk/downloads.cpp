/*
 * Decides where files offered by the page are stored and cancels downloads that do not come from
 * it. A started download is first checked for its origin, and only then gets the handler that
 * picks its destination. Text saved directly by the program skips the web view but uses the same
 * folder and the same search for a free name. Neither path overwrites an existing file.
 */
#include "downloads.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "download_name.h"
#include "file_write.h"
#include "origin.h"

namespace tonvela::gtk {
namespace {

std::string download_folder() {
  return tonvela::download_folder(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD),
                                  g_get_home_dir());
}

bool path_exists(const std::string& p) { return g_file_test(p.c_str(), G_FILE_TEST_EXISTS); }

// TRUE tells WebKit that the destination has been dealt with here, also after a cancel.
gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer) {
  const auto name = checked_download_name(suggested ? suggested : "");
  const std::string folder = download_folder();
  g_autofree char* uri = nullptr;
  if (name) {
    const auto path = free_download_path(folder, *name, path_exists);
    if (path) uri = g_filename_to_uri(path->c_str(), nullptr, nullptr);
  }
  // Still null when the name was refused, no free path was found or the path could not be turned
  // into a URI.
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

// The signal comes for downloads of the whole context, so the view is compared as well as the
// origin and the blob address.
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

Result<std::string> save_text_download(const std::string& name, const std::string& text) {
  const std::string folder = download_folder();
  g_mkdir_with_parents(folder.c_str(), 0700);
  // O_EXCL makes the "never overwrite" rule hold even against a file that appears between the
  // free-name check and the open: that name is then skipped like any other taken one.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const auto path = free_download_path(folder, name, path_exists);
    if (!path) return Error{path.error()};
    const int fd = g_open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return Error{*path + ": " + system_error_text(errno)};
    Status written = write_all(fd, text);
    // close() can be the first to report a failed write; an error from write_all is kept in
    // preference to it.
    if (close(fd) != 0 && written) written = Error{system_error_text(errno)};
    if (!written) {
      // A partly written file would otherwise stay behind and take up the name.
      g_unlink(path->c_str());
      return Error{*path + ": " + written.error()};
    }
    return *path;
  }
  return Error{"no free file name for " + name};
}

void install_download_policy(WebKitWebContext* context, WebKitWebView* view) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), view);
}

}  // namespace tonvela::gtk
