#include "commands.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "config.h"
#include "download_name.h"
#include "manifest.h"
#include "url_rule.h"

namespace tonvela {
using nlohmann::json;

namespace {

constexpr std::chrono::milliseconds kRestorePause{50};
// A bar taller than any screen is a mistake of the caller, not a layout.
constexpr int kMaxBarHeight = 10000;

// Names come from the page: quote them as JSON and keep the refusal text short.
std::string quote_text(std::string_view text) {
  constexpr std::size_t kMax = 100;
  std::string s(text.substr(0, kMax));
  std::string out = json(s).dump(-1, ' ', false, json::error_handler_t::replace);
  if (text.size() > kMax) out += "...";
  return out;
}

CommandResult fail(std::string text) { return {false, std::move(text)}; }
CommandResult success(std::string value = "null") { return {true, std::move(value)}; }

CommandResult bad_args(std::string_view command, std::string_view detail) {
  return fail("invalid args for command \"" + std::string(command) + "\": " + std::string(detail));
}

std::string missing(std::string_view key) { return "missing key \"" + std::string(key) + "\""; }
std::string wrong(std::string_view key, std::string_view type) {
  return "key \"" + std::string(key) + "\" must be " + std::string(type);
}

CommandResult get_config() { return success(format_config_compact(load_config())); }

CommandResult save_config_command(const json& args) {
  constexpr std::string_view kName = "save_config";
  const auto it = args.find("config");
  if (it == args.end()) return bad_args(kName, missing("config"));
  if (!it->is_object()) return bad_args(kName, wrong("config", "an object"));
  auto checked = check_config_json(*it);
  if (!checked) return bad_args(kName, checked.error() + " in \"config\"");
  UserConfig config = std::move(checked).value();
  // The page never sends the window position; the host records it on every move, so a save
  // from the page must not wipe it.
  if (!config.window_x && !config.window_y) {
    const UserConfig stored = load_config();
    config.window_x = stored.window_x;
    config.window_y = stored.window_y;
  }
  if (Status saved = save_config(config); !saved) return fail(saved.error());
  return success();
}

CommandResult set_always_on_top(const json& args, WindowPort& window) {
  constexpr std::string_view kName = "set_always_on_top";
  const auto it = args.find("value");
  if (it == args.end()) return bad_args(kName, missing("value"));
  if (!it->is_boolean()) return bad_args(kName, wrong("value", "a boolean"));
  if (auto err = window.set_keep_above(it->get<bool>())) return fail(*err);
  return success();
}

CommandResult enter_mini_mode(std::string_view position, int height, WindowPort& window) {
  // A restore still running from an earlier leave would otherwise resize the bar.
  window.cancel_restore();
  if (auto err = window.set_resizable(false)) return fail(*err);
  if (auto err = window.set_decorated(false)) return fail(*err);
  if (auto err = window.set_size_limits(kMiniBarWidth, height, kMiniBarWidth, height)) {
    return fail(*err);
  }
  if (auto err = window.set_size(kMiniBarWidth, height)) return fail(*err);
  auto monitor = window.current_monitor();
  if (auto* err = std::get_if<std::string>(&monitor)) return fail(*err);
  if (const auto& m = std::get<std::optional<Monitor>>(monitor)) {
    const Point p = mini_bar_origin(*m, position);
    (void)window.move(p.x, p.y);  // a failed move leaves the bar where it is
  }
  return success();
}

CommandResult leave_mini_mode(WindowPort& window) {
  window.cancel_restore();
  window.start_restore(restore_steps());
  window.show();
  window.focus();
  return success();
}

CommandResult set_mini_mode(const json& args, WindowPort& window) {
  constexpr std::string_view kName = "set_mini_mode";
  const auto active = args.find("active");
  if (active == args.end()) return bad_args(kName, missing("active"));
  if (!active->is_boolean()) return bad_args(kName, wrong("active", "a boolean"));

  std::string position;
  if (const auto it = args.find("position"); it != args.end() && !it->is_null()) {
    if (!it->is_string()) return bad_args(kName, wrong("position", "a string"));
    position = it->get<std::string>();
  }
  int height = kMiniBarDefaultHeight;
  if (const auto it = args.find("height"); it != args.end() && !it->is_null()) {
    if (!it->is_number()) return bad_args(kName, wrong("height", "a number"));
    const double h = std::round(it->get<double>());
    if (!(h >= 1 && h <= kMaxBarHeight)) {
      return bad_args(kName, wrong("height", "a number from 1 to 10000"));
    }
    height = static_cast<int>(h);
  }
  return active->get<bool>() ? enter_mini_mode(position, height, window) : leave_mini_mode(window);
}

}  // namespace

Route route_command(std::string_view name) {
  if (!is_granted(name)) return Route::refused;
  return is_host_command(name) ? Route::host : Route::facility;
}

std::string refused_text(std::string_view name) {
  return "command " + quote_text(name) + " is not allowed";
}

CommandResult dispatch_command(std::string_view name, const json& args, WindowPort& window) {
  switch (route_command(name)) {
    case Route::refused:
      return fail(refused_text(name));
    case Route::facility:
      return fail("command " + quote_text(name) + " is a shell facility, not a host command");
    case Route::host:
      break;
  }
  if (!args.is_object()) return bad_args(name, "the arguments must be an object");
  if (name == "get_config") return get_config();
  if (name == "save_config") return save_config_command(args);
  if (name == "set_always_on_top") return set_always_on_top(args, window);
  return set_mini_mode(args, window);
}

std::vector<RestoreStep> restore_steps() {
  using K = RestoreStep::Kind;
  const RestoreStep pause{K::pause, kRestorePause};
  return {
      {K::set_resizable},
      pause,
      {K::clear_size_limits},
      pause,
      {K::set_decorated},
      pause,
      {K::set_size, {}, kRestoredWidth, kRestoredHeight},
      pause,
      {K::centre_on_monitor, {}, kRestoredWidth, kRestoredHeight},
  };
}

void apply_restore_step(const RestoreStep& step, WindowPort& window) {
  using K = RestoreStep::Kind;
  switch (step.kind) {
    case K::set_resizable:
      (void)window.set_resizable(true);
      break;
    case K::pause:
      break;
    case K::clear_size_limits:
      (void)window.clear_size_limits();
      break;
    case K::set_decorated:
      (void)window.set_decorated(true);
      break;
    case K::set_size:
      (void)window.set_size(step.width, step.height);
      break;
    case K::centre_on_monitor: {
      auto monitor = window.current_monitor();
      const auto* m = std::get_if<std::optional<Monitor>>(&monitor);
      if (m && *m) {
        const Point p = centred_origin(**m, step.width, step.height);
        (void)window.move(p.x, p.y);
      }
      break;
    }
  }
}

CommandResult check_open_url(const json& args) {
  constexpr std::string_view kName = "opener.open_url";
  if (!args.is_object()) return bad_args(kName, "the arguments must be an object");
  const auto it = args.find("url");
  if (it == args.end()) return bad_args(kName, missing("url"));
  if (!it->is_string()) return bad_args(kName, wrong("url", "a string"));
  const auto& url = it->get_ref<const std::string&>();
  if (!url_allowed(url)) return fail("URL not allowed: " + quote_text(url));
  return success(url);
}

CommandResult check_clipboard_text(const json& args) {
  constexpr std::string_view kName = "clipboard.write_text";
  constexpr std::size_t kMaxBytes = 64 * 1024;
  if (!args.is_object()) return bad_args(kName, "the arguments must be an object");
  const auto it = args.find("text");
  if (it == args.end()) return bad_args(kName, missing("text"));
  if (!it->is_string()) return bad_args(kName, wrong("text", "a string"));
  const auto& text = it->get_ref<const std::string&>();
  if (text.size() > kMaxBytes) return bad_args(kName, "the text is longer than 64 KiB");
  return success(text);
}

CommandResult check_shortcut_args(const json& args) {
  constexpr std::string_view kName = "shortcut.register";
  if (!args.is_object()) return bad_args(kName, "the arguments must be an object");
  const auto it = args.find("shortcut");
  if (it == args.end()) return bad_args(kName, missing("shortcut"));
  if (!it->is_string()) return bad_args(kName, wrong("shortcut", "a string"));
  return success(it->get<std::string>());
}

CommandResult check_no_args(std::string_view command, const json& args) {
  if (!args.is_object() || !args.empty()) return bad_args(command, "it takes none");
  return success();
}

std::variant<TextFile, std::string> check_save_text(const json& args) {
  constexpr std::string_view kName = "downloads.save_text";
  constexpr std::size_t kMaxBytes = 1024 * 1024;
  if (!args.is_object()) return bad_args(kName, "the arguments must be an object").value;
  const auto name = args.find("name");
  const auto text = args.find("text");
  if (name == args.end()) return bad_args(kName, missing("name")).value;
  if (!name->is_string()) return bad_args(kName, wrong("name", "a string")).value;
  if (text == args.end()) return bad_args(kName, missing("text")).value;
  if (!text->is_string()) return bad_args(kName, wrong("text", "a string")).value;
  auto checked = checked_download_name(name->get_ref<const std::string&>());
  if (!checked) return bad_args(kName, "the name must be one plain file name").value;
  const auto& body = text->get_ref<const std::string&>();
  if (body.size() > kMaxBytes) return bad_args(kName, "the text is longer than 1 MiB").value;
  return TextFile{std::move(*checked), body};
}

}  // namespace tonvela
