// The main window "main": a GTK window holding the page's web view, its window events (every
// move recorded in the settings file, close hides), and the window requests the host commands
// make through WindowPort.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "commands.h"
#include "web_rendering.h"

namespace tonvela::gtk {

class MainWindow final : public WindowPort {
 public:
  // rendering: whether the view composites through OpenGL at all. controlled_by_automation:
  // the view is driven by WebDriver (test builds only).
  MainWindow(WebKitWebContext* context, WebRendering rendering, bool controlled_by_automation);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

  // Puts the window at the saved corner (physical pixels) when both coordinates are given and
  // the corner lies on a monitor; otherwise the default corner stays.
  void restore_saved_corner(std::optional<double> x, std::optional<double> y);
  void load_page();
  void show_initially();
  // Ends the page's microphone capture, the page staying, and turns the main loop until the
  // page's process says it has let the microphone go, for `limit_ms` at most: that process
  // ends its capture only through messages this loop has to answer, so a step after this one
  // that blocks the loop (a bus that takes nothing more) would otherwise keep it open. With no
  // time the loop is not turned (inside a command, whose handler must not run others).
  void end_capture(int limit_ms);
  // Destroys the view, and with it the page and its capture; view() is null from then on. For
  // the end of the run, before any step that may wait.
  void close_view();

  // Whether the desktop shows the tray icon now, so that a hidden window can be found again.
  // Until one is given, and while it says no, a close request minimises instead of hiding.
  void set_tray_shown_query(std::function<bool()> query) { tray_shown_ = std::move(query); }
  // The tray icon went away (its host ended): a hidden window comes back, minimised, so it
  // stays reachable from the task list.
  void on_tray_lost();

  Status set_resizable(bool resizable) override;
  Status set_decorated(bool decorated) override;
  Status set_size_limits(int min_w, int min_h, int max_w, int max_h) override;
  Status clear_size_limits() override;
  Status set_size(int width, int height) override;
  Status set_keep_above(bool above) override;
  Result<std::optional<Monitor>> current_monitor() override;
  Status move(int x, int y) override;
  void show() override;
  void focus() override;
  void start_restore(std::vector<RestoreStep> steps) override;
  void cancel_restore() override;
  // The last step of a restore has run: the window is the main window again.
  void restore_finished() { restoring_ = false; }

 private:
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest*, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                        gpointer);
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                  WebKitHitTestResult* hit, gpointer);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer self);

  // Outer corner in physical pixels, or nothing when GTK cannot tell.
  std::optional<std::pair<int, int>> outer_corner_physical() const;
  void record_corner(int x, int y);
  // The window has the mini bar's shape, or is on its way back from it: its place then is the
  // bar's, which is not the main window's to record.
  bool bar_shaped() const { return limits_.has_value() || restoring_; }
  void hide_keeping_place();
  // Size hints from the limits, else pinned (not resizable by the user), else the default
  // minimum. A pinned size is the given one, or the current size when none is given.
  void apply_size_hints(int pinned_w = 0, int pinned_h = 0);
  void run_restore_on_main_loop(std::vector<RestoreStep> steps, std::uint64_t generation);

  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  struct SizeLimits {
    int min_w, min_h, max_w, max_h;
  };
  std::optional<SizeLimits> limits_;
  std::function<bool()> tray_shown_;
  bool user_resizable_ = true;
  bool iconified_ = false;
  bool restoring_ = false;
  // Where the window is to stand once shown (logical pixels): where it was hidden, or the
  // restored corner at start. A window manager places a window being shown by its own rule
  // (anew, or kept within the screen); only a move of the shown window puts it exactly there.
  std::optional<std::pair<int, int>> place_when_shown_;
  void move_to_kept_place();
  gint64 last_page_restart_ = 0;                      // monotonic microseconds
  std::optional<std::pair<int, int>> last_recorded_;  // physical pixels
  // Shared with restore workers, which may outlive any single command; a newer generation
  // makes every step of an older restore a no-op.
  std::shared_ptr<std::atomic<std::uint64_t>> restore_generation_ =
      std::make_shared<std::atomic<std::uint64_t>>(0);
};

}  // namespace tonvela::gtk
