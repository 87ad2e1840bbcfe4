#include "main_window.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "config.h"
#include "download_name.h"
#include "geometry.h"
#include "manifest.h"
#include "opener.h"
#include "origin.h"
#include "page_scheme.h"
#include "text_scale.h"
#include "web_rendering.h"

namespace tonvela::gtk {
namespace {

bool is_blank_document(const char* uri) {
  if (!uri) return false;
  const std::string_view u(uri);
  return u == "about:blank" || u == "about:srcdoc";
}

bool is_text_editing(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
      return true;
    default:
      return false;
  }
}

// Restore steps on their way to the main loop: a batch the worker posts, or, when no worker
// thread can be started, the whole restore, its pauses waited out by main-loop timers.
struct RestoreRun {
  MainWindow* window;
  std::shared_ptr<std::atomic<std::uint64_t>> generation;
  std::uint64_t expected;
  std::vector<RestoreStep> steps;
  // Whether the restore is over once these steps are done.
  bool last;
  std::size_t next = 0;
};

// Runs the steps up to the next pause, and goes on after it; a newer restore ends the run.
gboolean run_restore_steps(gpointer data) {
  auto* run = static_cast<RestoreRun*>(data);
  while (run->next < run->steps.size() && run->generation->load() == run->expected) {
    const RestoreStep& step = run->steps[run->next++];
    if (step.kind == RestoreStep::Kind::kPause) {
      g_timeout_add(static_cast<guint>(step.pause.count()), run_restore_steps, run);
      return G_SOURCE_REMOVE;
    }
    apply_restore_step(step, *run->window);
  }
  if (run->last && run->generation->load() == run->expected) run->window->restore_finished();
  delete run;
  return G_SOURCE_REMOVE;
}

// The toolkit gives a monitor's bounds in its logical pixels; saved corners and the mini-mode
// arithmetic are in the desktop's physical ones.
Monitor in_physical_pixels(GdkMonitor* monitor) {
  GdkRectangle g;
  gdk_monitor_get_geometry(monitor, &g);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  return {g.x * scale, g.y * scale, g.width * scale, g.height * scale, double(scale)};
}

// The page's sizes are in CSS pixels, which the desktop's text scaling does not reach: its texts
// are zoomed by that scale instead (text only, so the boxes keep the window's layout).
void follow_text_scale(WebKitWebView* view) {
  webkit_web_view_set_zoom_level(
      view, text_scale_for_dpi(gdk_screen_get_resolution(gtk_widget_get_screen(GTK_WIDGET(view)))));
}

}  // namespace

MainWindow::MainWindow(WebKitWebContext* context, WebRendering rendering,
                       bool controlled_by_automation) {
  const auto& d = kMainWindow;
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, std::string(d.title).c_str());
  gtk_window_set_role(window_, std::string(d.label).c_str());
  gtk_window_set_default_size(window_, d.width, d.height);
  gtk_window_move(window_, d.x, d.y);
  gtk_window_set_decorated(window_, d.decorated);
  gtk_window_set_keep_above(window_, d.keep_above);
  (void)set_resizable(d.resizable);  // it cannot fail
  // Where the window manager composites, the window is see-through where the page draws
  // nothing: the mini bar's rounded corners then show what lies under the bar. Elsewhere such
  // pixels would come out black, so the window stays opaque.
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window_));
  GdkVisual* see_through =
      gdk_screen_is_composited(screen) ? gdk_screen_get_rgba_visual(screen) : nullptr;
  if (see_through) {
    gtk_widget_set_visual(GTK_WIDGET(window_), see_through);
    gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);  // no theme background under it
  }

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_webaudio(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // Compositing on a CPU-bound OpenGL costs the monitor more than twice what plain painting
  // does; on a GPU it is the cheaper path.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   rendering == WebRendering::kAccelerated
                                                       ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                       : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_zoom_text_only(settings, TRUE);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (see_through) {
    // The page is told what may show through where it draws nothing (its theme's token), and
    // the view under it is left clear.
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
        ":root { --window-see-through: transparent; }", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
  }
  view_ = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, "user-content-manager",
      content, "is-controlled-by-automation", controlled_by_automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  if (see_through) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }

  if (g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), this) == 0) {
    throw std::runtime_error("cannot register the web view's permission handler");
  }
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  follow_text_scale(view_);
  // The toolkit's own handler has set the new resolution by the time this one runs.
  g_signal_connect_object(gtk_settings_get_default(), "notify::gtk-xft-dpi",
                          G_CALLBACK(follow_text_scale), view_, G_CONNECT_SWAPPED);

  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
}

// Posted restore steps must not outlive the window they act on.
MainWindow::~MainWindow() { ++*restore_generation_; }

void MainWindow::restore_saved_corner(std::optional<double> x, std::optional<double> y) {
  if (!x || !y) return;
  // Only a corner that lies on a monitor is restored: a corner left off every screen (a
  // monitor since unplugged, a bogus value) would put the window out of sight. The window is
  // then kept at least half on that monitor.
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  const int n = gdk_display_get_n_monitors(display);
  for (int i = 0; i < n; ++i) {
    const Monitor m = in_physical_pixels(gdk_display_get_monitor(display, i));
    if (*x >= m.x && *x < m.x + m.width && *y >= m.y && *y < m.y + m.height) {
      const Point at = restored_origin(m, *x, *y);
      gtk_window_move(window_, at.x, at.y);
      place_when_shown_ = std::pair{at.x, at.y};
      last_recorded_ = std::pair{static_cast<int>(std::lround(at.x * m.scale)),
                                 static_cast<int>(std::lround(at.y * m.scale))};
      return;
    }
  }
}

void MainWindow::load_page() { webkit_web_view_load_uri(view_, kPageEntryUri); }

void MainWindow::end_capture(int limit_ms) {
  if (!view_) return;
  webkit_web_view_set_microphone_capture_state(view_, WEBKIT_MEDIA_CAPTURE_STATE_NONE);
  if (limit_ms <= 0) return;
  bool out_of_time = false;
  const guint timer = g_timeout_add(
      static_cast<guint>(limit_ms),
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &out_of_time);
  while (!out_of_time &&
         webkit_web_view_get_microphone_capture_state(view_) != WEBKIT_MEDIA_CAPTURE_STATE_NONE) {
    g_main_context_iteration(nullptr, TRUE);
  }
  if (!out_of_time) g_source_remove(timer);
}

void MainWindow::close_view() {
  if (!view_) return;
  gtk_widget_destroy(GTK_WIDGET(view_));
  view_ = nullptr;
}

void MainWindow::show_initially() {
  if (!last_recorded_) {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
    last_recorded_ = std::pair{kMainWindow.x * scale, kMainWindow.y * scale};
  }
  gtk_widget_show_all(GTK_WIDGET(window_));
  move_to_kept_place();
  focus();
}

std::optional<std::pair<int, int>> MainWindow::outer_corner_physical() const {
  if (!gtk_widget_get_realized(GTK_WIDGET(window_))) return std::nullopt;
  int x = 0, y = 0;
  gtk_window_get_position(window_, &x, &y);
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  return std::pair{x * scale, y * scale};
}

void MainWindow::record_corner(int x, int y) {
  last_recorded_ = std::pair{x, y};
  UserConfig config = load_config();
  config.window_x = x;
  config.window_y = y;
  (void)save_config(config, SyncMode::kNoSync);  // a failed position save is not reported
}

gboolean MainWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  // A minimised window may be reported at a parking place off every screen; recording it
  // would open the next start out of sight.
  if (self->iconified_ || !gtk_widget_get_visible(GTK_WIDGET(self->window_))) return FALSE;
  // The bar's corner follows from the saved mini_position; recorded as the main window's, it
  // would open the next start in the bar's corner.
  if (self->bar_shaped()) return FALSE;
  const auto corner = self->outer_corner_physical();
  if (corner && corner != self->last_recorded_) self->record_corner(corner->first, corner->second);
  return FALSE;
}

gboolean MainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  self->iconified_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  return FALSE;
}

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  if (!self->iconified_ && !self->bar_shaped()) {
    if (const auto corner = self->outer_corner_physical()) {
      self->record_corner(corner->first, corner->second);
    }
  }
  if (self->tray_shown_ && self->tray_shown_()) {
    self->hide_keeping_place();
  } else {
    // Without a tray icon a hidden window could be brought back only by starting the program
    // again; minimised, it stays in the task list and monitoring goes on.
    gtk_window_iconify(self->window_);
  }
  return TRUE;  // never destroyed
}

void MainWindow::hide_keeping_place() {
  if (gtk_widget_get_realized(GTK_WIDGET(window_))) {
    int x = 0, y = 0;
    gtk_window_get_position(window_, &x, &y);
    place_when_shown_ = std::pair{x, y};
  }
  gtk_widget_hide(GTK_WIDGET(window_));
}

void MainWindow::on_tray_lost() {
  if (gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  gtk_window_iconify(window_);
  show();
}

gboolean MainWindow::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                           gpointer) {
  // Our own page gets the microphone without a prompt, and the names of the capture devices
  // where WebKit asks for them: a refused device-info request leaves the device list without
  // labels until capture has run once, so no microphone could be chosen by name before the
  // first start. (WebKitGTK 2.50 does not ask; it names devices only after capture either way.)
  // Every other request (camera, screen, notifications, location, other origins) is refused,
  // and every request is answered so that no promise in the page stays pending.
  const bool own_page = is_own_origin(webkit_web_view_get_uri(view));
  if (own_page && WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    webkit_permission_request_allow(request);
    return TRUE;
  }
  if (own_page && WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_audio_device(media) &&
        !webkit_user_media_permission_is_for_video_device(media) &&
        !webkit_user_media_permission_is_for_display_device(media)) {
      webkit_permission_request_allow(request);
      return TRUE;
    }
  }
  webkit_permission_request_deny(request);
  return TRUE;
}

gboolean MainWindow::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                     WebKitHitTestResult* hit, gpointer) {
  // The web view's own menu would offer to save linked files, open links in new windows or
  // reload the page. Only a text field has a use for a menu: its editing items.
  if (!webkit_hit_test_result_context_is_editable(hit)) return TRUE;
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  bool after_item = false;  // a separator only between two kept items
  for (GList* l = items; l; l = l->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(l->data);
    const bool separator = webkit_context_menu_item_is_separator(item);
    const bool keep =
        separator ? after_item : is_text_editing(webkit_context_menu_item_get_stock_action(item));
    if (keep) {
      after_item = !separator;
    } else {
      webkit_context_menu_remove(menu, item);
    }
  }
  g_list_free(items);
  const guint n = webkit_context_menu_get_n_items(menu);
  if (n > 0) {
    WebKitContextMenuItem* last = webkit_context_menu_get_item_at_position(menu, n - 1);
    if (webkit_context_menu_item_is_separator(last)) webkit_context_menu_remove(menu, last);
  }
  return webkit_context_menu_get_n_items(menu) == 0;  // TRUE: no menu at all
}

gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // The view only ever shows our own page, so the bridge can trust the view's origin. Web
  // links go to the default browser instead, and only when the user followed them.
  // A blob of our own page is one of its exports: downloaded at once rather than followed, so
  // a second export started in the same turn does not cancel the first as a newer navigation
  // would. The download policy then places it.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && is_own_blob(uri)) {
    webkit_policy_decision_download(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (is_own_origin(uri) || is_blank_document(uri))) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  if (webkit_navigation_action_is_user_gesture(action)) open_web_link(self->window_, uri);
  return TRUE;
}

void MainWindow::on_web_process_terminated(WebKitWebView* view,
                                           WebKitWebProcessTerminationReason reason,
                                           gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  // A crashed page would leave a blank window until Quit; the page starts over instead (its
  // settings and history are on disk). A page that dies again right after starting over is
  // left alone rather than restarted in a busy loop; so is a termination the program asked for.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const gint64 now = g_get_monotonic_time();
  if (self->last_page_restart_ != 0 && now - self->last_page_restart_ < 10 * G_USEC_PER_SEC) {
    return;
  }
  self->last_page_restart_ = now;
  // The page that starts over shows its normal layout, so the window leaves the mini bar's
  // shape the way leaving mini mode does (without being shown if it was hidden).
  if (self->limits_) {
    self->cancel_restore();
    self->start_restore(restore_steps());
  }
  webkit_web_view_load_uri(view, kPageEntryUri);
}

// GTK's own non-resizable mode sizes the window from the web view's natural size, which is the
// page's content size, so the bar would keep the page's size. The window therefore stays
// resizable for GTK, and "not resizable by the user" is expressed the way the window manager
// reads it: equal minimum and maximum size hints.
Status MainWindow::set_resizable(bool resizable) {
  user_resizable_ = resizable;
  apply_size_hints();
  return {};
}

void MainWindow::apply_size_hints(int pinned_w, int pinned_h) {
  GdkGeometry geometry{};
  if (limits_) {
    geometry.min_width = limits_->min_w;
    geometry.min_height = limits_->min_h;
    geometry.max_width = limits_->max_w;
    geometry.max_height = limits_->max_h;
  } else if (!user_resizable_) {
    if (pinned_w > 0 && pinned_h > 0) {
      geometry.min_width = pinned_w;
      geometry.min_height = pinned_h;
    } else {
      gtk_window_get_size(window_, &geometry.min_width, &geometry.min_height);
    }
    geometry.max_width = geometry.min_width;
    geometry.max_height = geometry.min_height;
  } else {
    // The window's configured minimum, which mini mode's limits replace while it lasts.
    geometry.min_width = kMainWindow.min_width;
    geometry.min_height = kMainWindow.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    return;
  }
  gtk_window_set_geometry_hints(window_, nullptr, &geometry,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

Status MainWindow::set_decorated(bool decorated) {
  gtk_window_set_decorated(window_, decorated);
  return {};
}

Status MainWindow::set_size_limits(int min_w, int min_h, int max_w, int max_h) {
  if (min_w <= 0 || min_h <= 0 || max_w < min_w || max_h < min_h) {
    return Error{"invalid window size limits " + std::to_string(min_w) + "x" +
                 std::to_string(min_h) + " to " + std::to_string(max_w) + "x" +
                 std::to_string(max_h)};
  }
  limits_ = SizeLimits{min_w, min_h, max_w, max_h};
  apply_size_hints();
  return {};
}

Status MainWindow::clear_size_limits() {
  limits_.reset();
  apply_size_hints();
  return {};
}

Status MainWindow::set_size(int width, int height) {
  if (width <= 0 || height <= 0) {
    return Error{"invalid window size " + std::to_string(width) + "x" + std::to_string(height)};
  }
  gtk_window_resize(window_, width, height);
  // A pinned size follows the new size.
  if (!user_resizable_ && !limits_) apply_size_hints(width, height);
  return {};
}

Status MainWindow::set_keep_above(bool above) {
  gtk_window_set_keep_above(window_, above);
  return {};
}

Result<std::optional<Monitor>> MainWindow::current_monitor() {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!surface) return Error{"the window has no on-screen surface"};
  GdkMonitor* monitor =
      gdk_display_get_monitor_at_window(gtk_widget_get_display(GTK_WIDGET(window_)), surface);
  if (!monitor) return std::optional<Monitor>{};
  return std::optional<Monitor>{in_physical_pixels(monitor)};
}

Status MainWindow::move(int x, int y) {
  gtk_window_move(window_, x, y);
  // Asked of a hidden window (the bar entered while hidden), this is where it is to stand once
  // shown; where it was hidden no longer counts.
  if (!gtk_widget_get_visible(GTK_WIDGET(window_))) place_when_shown_ = std::pair{x, y};
  return {};
}

void MainWindow::show() {
  if (gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  gtk_widget_show(GTK_WIDGET(window_));
  move_to_kept_place();
}

void MainWindow::move_to_kept_place() {
  // Asked of the shown window, the move reaches the window manager as a move of its frame, as
  // a drag does; asked before, it was taken as a placement and came out elsewhere.
  if (place_when_shown_)
    gtk_window_move(window_, place_when_shown_->first, place_when_shown_->second);
  place_when_shown_.reset();
}

void MainWindow::focus() {
  guint32 time = gtk_get_current_event_time();
  gtk_window_present_with_time(window_, time ? time : GDK_CURRENT_TIME);
}

void MainWindow::start_restore(std::vector<RestoreStep> steps) {
  const std::uint64_t generation = ++*restore_generation_;
  restoring_ = true;
  auto counter = restore_generation_;
  try {
    // The worker only sleeps and posts; every window request runs on the main loop, which
    // carries them out in the order they were posted. Steps between two pauses go as one
    // post so their order cannot depend on how the loop picks equal-priority sources.
    std::thread worker([this, steps, generation, counter] {
      std::vector<RestoreStep> batch;
      auto flush = [&](bool last) {
        if (batch.empty() && !last) return;
        g_idle_add(run_restore_steps,
                   new RestoreRun{this, counter, generation, std::exchange(batch, {}), last});
      };
      for (const RestoreStep& step : steps) {
        if (counter->load() != generation) return;
        if (step.kind == RestoreStep::Kind::kPause) {
          flush(false);
          std::this_thread::sleep_for(step.pause);
        } else {
          batch.push_back(step);
        }
      }
      flush(true);
    });
    worker.detach();  // never joined: Quit must not wait for a restore
  } catch (const std::system_error&) {
    run_restore_on_main_loop(std::move(steps), generation);
  }
}

void MainWindow::run_restore_on_main_loop(std::vector<RestoreStep> steps,
                                          std::uint64_t generation) {
  run_restore_steps(
      new RestoreRun{this, restore_generation_, generation, std::move(steps), /*last=*/true});
}

void MainWindow::cancel_restore() {
  ++*restore_generation_;
  restoring_ = false;
}

}  // namespace tonvela::gtk
