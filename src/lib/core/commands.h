// The four host commands, free of any window toolkit: the toolkit glue implements WindowPort
// and hands every bridge message to route_command / dispatch_command.
//
// How the glue's bridge handler uses this unit:
//   switch (route_command(name)) {
//     case Route::refused:  reply error refused_text(name)          -- never reaches a handler
//     case Route::host:     reply dispatch_command(name, args, port)
//     case Route::facility: the glue runs the shell facility itself (they answer
//                           asynchronously); check_open_url() vets opener.open_url.
//   }
// A message without an args field is passed as an empty object; any other non-object args are
// refused by dispatch_command.
#pragma once

#include <chrono>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "geometry.h"

namespace tonvela {

struct RestoreStep {
  enum class Kind {
    set_resizable,      // set_resizable(true)
    pause,              // wait `pause` before the next step
    clear_size_limits,  // clear_size_limits()
    set_decorated,      // set_decorated(true)
    set_size,           // set_size(width, height)
    centre_on_monitor,  // current_monitor(); move to centred_origin, nothing without a monitor
  };
  Kind kind;
  std::chrono::milliseconds pause{0};
  int width = 0;
  int height = 0;

  friend bool operator==(const RestoreStep&, const RestoreStep&) = default;
};

class WindowPort {
 public:
  virtual ~WindowPort() = default;
  // Each returns nullopt on success or the window facility's error text.
  virtual std::optional<std::string> set_resizable(bool resizable) = 0;
  virtual std::optional<std::string> set_decorated(bool decorated) = 0;
  // Applies the minimum size, then the maximum size.
  virtual std::optional<std::string> set_size_limits(int min_w, int min_h, int max_w,
                                                     int max_h) = 0;
  virtual std::optional<std::string> clear_size_limits() = 0;
  virtual std::optional<std::string> set_size(int width, int height) = 0;
  virtual std::optional<std::string> set_keep_above(bool above) = 0;
  // An empty optional = the window is on no monitor; a string = the query failed.
  virtual std::variant<std::optional<Monitor>, std::string> current_monitor() = 0;
  // Outer top-left corner, logical pixels.
  virtual std::optional<std::string> move(int x, int y) = 0;
  virtual void show() = 0;
  virtual void focus() = 0;
  // Runs the steps off the command path (a worker posting each step to the main loop, which
  // runs it with apply_restore_step). The command does not wait for it.
  virtual void start_restore(std::vector<RestoreStep> steps) = 0;
  // Stops a restore that is still running; its remaining steps never run. No-op otherwise.
  virtual void cancel_restore() = 0;
};

struct CommandResult {
  bool ok;
  std::string value;  // JSON text of the answer when ok, otherwise the error text
  friend bool operator==(const CommandResult&, const CommandResult&) = default;
};

enum class Route { refused, host, facility };

// Allow-list check first: a name that is not granted is refused.
Route route_command(std::string_view name);
// The refusal text for a name that is not granted; it names the command.
std::string refused_text(std::string_view name);

// Runs one host command. Refuses (ok = false, nothing changes) names that are not host
// commands, args that are not an object, and missing or wrong-typed keys, with a text naming
// the key and the command.
CommandResult dispatch_command(std::string_view name, const nlohmann::json& args,
                               WindowPort& window);

// The sequence that leaves mini mode, steps 50 ms apart, as data.
std::vector<RestoreStep> restore_steps();
// Carries out one non-pause step on the window; failures are ignored. Pause steps do nothing.
void apply_restore_step(const RestoreStep& step, WindowPort& window);

// opener.open_url {"url": text}: ok with value = the URL to open when it is a string the URL
// rule allows; otherwise ok = false with the refusal text.
CommandResult check_open_url(const nlohmann::json& args);

// clipboard.write_text {"text": text}: ok with value = the text, at most 64 KiB, to put on the
// system clipboard; otherwise the error text.
CommandResult check_clipboard_text(const nlohmann::json& args);

// shortcut.register {"shortcut": text}: ok with value = the accelerator text as given (its
// form is the shortcut facility's to judge); otherwise the error text.
CommandResult check_shortcut_args(const nlohmann::json& args);

// Facilities that take no arguments (shortcut.unregister_all, updater.*, process.relaunch): an
// empty object passes; anything else is refused with a text naming the command.
CommandResult check_no_args(std::string_view command, const nlohmann::json& args);

struct TextFile {
  std::string name;
  std::string text;
};
// downloads.save_text {"name": text, "text": text}: the file to save when the name is one plain
// file name (checked_download_name) and the text at most 1 MiB; otherwise the error text.
std::variant<TextFile, std::string> check_save_text(const nlohmann::json& args);

}  // namespace tonvela
