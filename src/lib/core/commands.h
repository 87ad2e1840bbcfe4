// The commands the page may call through the bridge, as one table: each command's name, the
// checks of its arguments and the call that carries it out through a port. The table is the
// allow-list, so what is granted and what is implemented cannot drift apart, and it knows no
// window toolkit, so every argument rule is tested without a window. The toolkit glue
// implements the ports and passes each message's name and arguments to run_command.
#pragma once

#include <chrono>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry.h"
#include "result.h"

namespace tonvela {

struct RestoreStep {
  enum class Kind {
    kSetResizable,     // set_resizable(true)
    kPause,            // wait `pause` before the next step
    kClearSizeLimits,  // clear_size_limits()
    kSetDecorated,     // set_decorated(true)
    kSetSize,          // set_size(width, height)
    kCentreOnMonitor,  // current_monitor(); move to centred_origin, nothing without a monitor
  };
  Kind kind;
  std::chrono::milliseconds pause{0};
  int width = 0;
  int height = 0;

  friend bool operator==(const RestoreStep&, const RestoreStep&) = default;
};

// The main window, as the window commands ask things of it. A failure carries the window
// facility's error text, which the page is answered with.
class WindowPort {
 public:
  virtual ~WindowPort() = default;
  virtual Status set_resizable(bool resizable) = 0;
  virtual Status set_decorated(bool decorated) = 0;
  // Applies the minimum size, then the maximum size.
  virtual Status set_size_limits(int min_w, int min_h, int max_w, int max_h) = 0;
  virtual Status clear_size_limits() = 0;
  virtual Status set_size(int width, int height) = 0;
  virtual Status set_keep_above(bool above) = 0;
  // No monitor when the window is on none; an error when the query failed.
  virtual Result<std::optional<Monitor>> current_monitor() = 0;
  // Outer top-left corner, logical pixels.
  virtual Status move(int x, int y) = 0;
  virtual void show() = 0;
  virtual void focus() = 0;
  // Runs the steps off the command path (a worker posting each step to the main loop, which
  // runs it with apply_restore_step). The command does not wait for it.
  virtual void start_restore(std::vector<RestoreStep> steps) = 0;
  // Stops a restore that is still running; its remaining steps never run. No-op otherwise.
  virtual void cancel_restore() = 0;
};

// The shell facilities the page may use, given arguments the table has checked. The
// asynchronous ones call `done` once, on the main loop, possibly after they return: asking the
// desktop or the network must not hold the loop.
class ShellPort {
 public:
  virtual ~ShellPort() = default;
  // Starts the user's default program for a URL the URL rule allows.
  virtual void open_url(const std::string& url, std::function<void(Status)> done) = 0;
  // Puts the text on the clipboard the user pastes from in other programs.
  virtual void write_clipboard(const std::string& text) = 0;
  // Saves the text under `name`, a plain file name, in the download folder, never over another
  // file; the path it was saved under.
  virtual Result<std::string> save_download(const std::string& name, const std::string& text) = 0;
  // The recommendation feed's document, or none when the build names no feed service.
  virtual void fetch_feed(std::function<void(Result<std::optional<std::string>>)> done) = 0;
  // One accelerator text as the page wrote it; its form is the shortcut facility's to judge.
  virtual Status register_shortcut(const std::string& accelerator) = 0;
  virtual void unregister_shortcuts() = 0;
  // The page's update record as JSON text, or null when there is no update.
  virtual void check_update(std::function<void(Result<std::string>)> done) = 0;
  virtual void install_update(std::function<void(Status)> done) = 0;
  // Starts the program again in this process: returns only when it cannot, with the reason.
  virtual Status relaunch() = 0;
};

struct Ports {
  WindowPort& window;
  ShellPort& shell;
};

// What a command answers the page: the JSON text its promise resolves with, or the text it is
// rejected with.
using Answer = Result<std::string>;
using Reply = std::function<void(Answer)>;

// Runs the command named `name` with the message's arguments and calls `reply` once, possibly
// after returning (a facility that answers later). A name that is not in the table is refused
// with refused_text, and arguments that do not pass its checks with a text naming the command
// and the key, in both cases before any port is asked anything.
void run_command(std::string_view name, const nlohmann::json& args, Ports ports, Reply reply);

// The refusal text for a name that is not in the table; it names the command.
std::string refused_text(std::string_view name);

// The sequence that leaves mini mode, steps 50 ms apart, as data.
std::vector<RestoreStep> restore_steps();
// Carries out one non-pause step on the window; failures are ignored. Pause steps do nothing.
void apply_restore_step(const RestoreStep& step, WindowPort& window);

}  // namespace tonvela
