#include "commands.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "config.h"
#include "download_name.h"
#include "url_rule.h"

namespace tonvela {
using nlohmann::json;

namespace {

constexpr std::chrono::milliseconds kRestorePause{50};
// A bar taller than any screen is a mistake of the caller, not a layout.
constexpr int kMaxBarHeight = 10000;
// The most text the page may hand over in one call.
constexpr std::size_t kMaxClipboardBytes = 64 * 1024;
constexpr std::size_t kMaxDownloadBytes = 1024 * 1024;

// A text as a JSON string; bytes that are not UTF-8 are replaced, so the page always gets one.
std::string json_text(const std::string& text) {
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Names come from the page: quote them as JSON and keep the refusal text short.
std::string quote_text(std::string_view text) {
  constexpr std::size_t kMax = 100;
  std::string out = json_text(std::string(text.substr(0, kMax)));
  if (text.size() > kMax) out += "...";
  return out;
}

// What a command that makes nothing answers.
Answer null_answer() { return std::string("null"); }

Answer answer_of(const Status& done) {
  if (!done) return Error{done.error()};
  return null_answer();
}

Error bad_args(std::string_view command, std::string_view detail) {
  return {"invalid args for command \"" + std::string(command) + "\": " + std::string(detail)};
}

std::string missing(std::string_view key) { return "missing key \"" + std::string(key) + "\""; }
std::string wrong(std::string_view key, std::string_view type) {
  return "key \"" + std::string(key) + "\" must be " + std::string(type);
}

Status object_args(std::string_view command, const json& args) {
  if (!args.is_object()) return bad_args(command, "the arguments must be an object");
  return {};
}

// args[key], when `args` is an object that holds it with the kind `is` tests; otherwise the
// refusal, which names the command and the key.
Result<const json*> required(std::string_view command, const json& args, std::string_view key,
                             bool (json::*is)() const, std::string_view kind) {
  if (auto object = object_args(command, args); !object) return Error{object.error()};
  const auto it = args.find(key);
  if (it == args.end()) return bad_args(command, missing(key));
  if (!((*it).*is)()) return bad_args(command, wrong(key, kind));
  return &*it;
}

Result<std::string> required_text(std::string_view command, const json& args,
                                  std::string_view key) {
  const auto field = required(command, args, key, &json::is_string, "a string");
  if (!field) return Error{field.error()};
  return (*field)->get<std::string>();
}

// Facilities that take no arguments: an empty object passes.
Status no_args(std::string_view command, const json& args) {
  if (!args.is_object() || !args.empty()) return bad_args(command, "it takes none");
  return {};
}

Result<UserConfig> config_arg(std::string_view command, const json& args) {
  const auto field = required(command, args, "config", &json::is_object, "an object");
  if (!field) return Error{field.error()};
  auto checked = check_config_json(**field);
  if (!checked) return bad_args(command, checked.error() + " in \"config\"");
  return std::move(checked).value();
}

Status save_config_from_page(UserConfig config) {
  // The page never sends the window position; the host records it on every move, so a save
  // from the page must not wipe it.
  if (!config.window_x && !config.window_y) {
    const UserConfig stored = load_config();
    config.window_x = stored.window_x;
    config.window_y = stored.window_y;
  }
  return save_config(config);
}

struct MiniMode {
  bool active;
  std::string position;  // empty: the default corner
  int height;
};

Result<MiniMode> mini_mode_arg(std::string_view command, const json& args) {
  const auto active = required(command, args, "active", &json::is_boolean, "a boolean");
  if (!active) return Error{active.error()};
  MiniMode mode{(*active)->get<bool>(), {}, kMiniBarDefaultHeight};
  if (const auto it = args.find("position"); it != args.end() && !it->is_null()) {
    if (!it->is_string()) return bad_args(command, wrong("position", "a string"));
    mode.position = it->get<std::string>();
  }
  if (const auto it = args.find("height"); it != args.end() && !it->is_null()) {
    if (!it->is_number()) return bad_args(command, wrong("height", "a number"));
    const double h = std::round(it->get<double>());
    if (!(h >= 1 && h <= kMaxBarHeight)) {
      return bad_args(command, wrong("height", "a number from 1 to 10000"));
    }
    mode.height = static_cast<int>(h);
  }
  return mode;
}

Status enter_mini_mode(std::string_view position, int height, WindowPort& window) {
  // A restore still running from an earlier leave would otherwise resize the bar.
  window.cancel_restore();
  if (auto done = window.set_resizable(false); !done) return done;
  if (auto done = window.set_decorated(false); !done) return done;
  if (auto done = window.set_size_limits(kMiniBarWidth, height, kMiniBarWidth, height); !done) {
    return done;
  }
  if (auto done = window.set_size(kMiniBarWidth, height); !done) return done;
  const auto monitor = window.current_monitor();
  if (!monitor) return Error{monitor.error()};
  if (*monitor) {
    const Point p = mini_bar_origin(**monitor, position);
    (void)window.move(p.x, p.y);  // a failed move leaves the bar where it is
  }
  return {};
}

void leave_mini_mode(WindowPort& window) {
  window.cancel_restore();
  window.start_restore(restore_steps());
  window.show();
  window.focus();
}

Result<std::string> url_arg(std::string_view command, const json& args) {
  auto url = required_text(command, args, "url");
  if (url && !url_allowed(*url)) return Error{"URL not allowed: " + quote_text(*url)};
  return url;
}

Result<std::string> clipboard_arg(std::string_view command, const json& args) {
  auto text = required_text(command, args, "text");
  if (text && text->size() > kMaxClipboardBytes) {
    return bad_args(command, "the text is longer than 64 KiB");
  }
  return text;
}

struct TextFile {
  std::string name;
  std::string text;
};

Result<TextFile> download_arg(std::string_view command, const json& args) {
  const auto name = required_text(command, args, "name");
  if (!name) return Error{name.error()};
  auto text = required_text(command, args, "text");
  if (!text) return Error{text.error()};
  auto checked = checked_download_name(*name);
  if (!checked) return bad_args(command, "the name must be one plain file name");
  if (text->size() > kMaxDownloadBytes) return bad_args(command, "the text is longer than 1 MiB");
  return TextFile{std::move(*checked), std::move(*text)};
}

// One command on its way: the name it goes by in the table, the message's arguments, what it
// acts on and the page's reply, which is called once.
struct Call {
  std::string_view name;
  const json& args;
  Ports ports;
  Reply reply;

  // Answers the refusal when a check failed, and says so.
  template <class T>
  bool refused(const Result<T>& checked) {
    if (checked) return false;
    reply(Error{checked.error()});
    return true;
  }
  // The reply, for a facility that makes nothing and answers later; `prefix` goes before its
  // error text.
  std::function<void(Status)> answer_later(std::string prefix = {}) {
    return [reply = std::move(reply), prefix = std::move(prefix)](Status done) {
      reply(done ? null_answer() : Error{prefix + done.error()});
    };
  }
};

struct Command {
  std::string_view name;
  void (*run)(Call& call);
};

// Every command the page may call. Each checks all its arguments before it asks a port
// anything, so a refused call changes nothing.
constexpr Command kCommands[] = {
    {"get_config",
     [](Call& call) {
       // Keys it does not know are ignored: it reads, so nothing a page adds can do harm.
       if (call.refused(object_args(call.name, call.args))) return;
       call.reply(format_config_compact(load_config()));
     }},
    {"save_config",
     [](Call& call) {
       auto config = config_arg(call.name, call.args);
       if (call.refused(config)) return;
       call.reply(answer_of(save_config_from_page(std::move(*config))));
     }},
    {"set_always_on_top",
     [](Call& call) {
       const auto value = required(call.name, call.args, "value", &json::is_boolean, "a boolean");
       if (call.refused(value)) return;
       call.reply(answer_of(call.ports.window.set_keep_above((*value)->get<bool>())));
     }},
    {"set_mini_mode",
     [](Call& call) {
       const auto mode = mini_mode_arg(call.name, call.args);
       if (call.refused(mode)) return;
       if (mode->active) {
         call.reply(answer_of(enter_mini_mode(mode->position, mode->height, call.ports.window)));
       } else {
         leave_mini_mode(call.ports.window);
         call.reply(null_answer());
       }
     }},
    {"opener.open_url",
     [](Call& call) {
       const auto url = url_arg(call.name, call.args);
       if (call.refused(url)) return;
       // The page hears back once the default program has started, or why it could not. The
       // desktop's own text does not say what failed; the facility's name does.
       call.ports.shell.open_url(*url, call.answer_later(std::string(call.name) + ": "));
     }},
    {"clipboard.write_text",
     [](Call& call) {
       const auto text = clipboard_arg(call.name, call.args);
       if (call.refused(text)) return;
       call.ports.shell.write_clipboard(*text);
       call.reply(null_answer());
     }},
    {"downloads.save_text",
     [](Call& call) {
       const auto file = download_arg(call.name, call.args);
       if (call.refused(file)) return;
       const auto path = call.ports.shell.save_download(file->name, file->text);
       call.reply(path ? Answer(json_text(*path)) : Error{path.error()});
     }},
    {"sponsors.fetch_feed",
     [](Call& call) {
       // Takes no arguments and ignores any. The page falls back to its built-in feed on an
       // error, and on null (no service set).
       call.ports.shell.fetch_feed(
           [reply = std::move(call.reply)](Result<std::optional<std::string>> feed) {
             if (!feed) return reply(Error{feed.error()});
             reply(*feed ? json_text(**feed) : null_answer());
           });
     }},
    {"shortcut.register",
     [](Call& call) {
       const auto accelerator = required_text(call.name, call.args, "shortcut");
       if (call.refused(accelerator)) return;
       call.reply(answer_of(call.ports.shell.register_shortcut(*accelerator)));
     }},
    {"shortcut.unregister_all",
     [](Call& call) {
       if (call.refused(no_args(call.name, call.args))) return;
       call.ports.shell.unregister_shortcuts();
       call.reply(null_answer());
     }},
    {"updater.check",
     [](Call& call) {
       if (call.refused(no_args(call.name, call.args))) return;
       call.ports.shell.check_update(std::move(call.reply));
     }},
    {"updater.download_and_install",
     [](Call& call) {
       if (call.refused(no_args(call.name, call.args))) return;
       call.ports.shell.install_update(call.answer_later());
     }},
    {"process.relaunch",
     [](Call& call) {
       if (call.refused(no_args(call.name, call.args))) return;
       // A relaunch that works never comes back to answer.
       call.reply(answer_of(call.ports.shell.relaunch()));
     }},
};

}  // namespace

void run_command(std::string_view name, const json& args, Ports ports, Reply reply) {
  for (const Command& command : kCommands) {
    if (command.name != name) continue;
    Call call{command.name, args, ports, std::move(reply)};
    command.run(call);
    return;
  }
  reply(Error{refused_text(name)});
}

std::string refused_text(std::string_view name) {
  return "command " + quote_text(name) + " is not allowed";
}

std::vector<RestoreStep> restore_steps() {
  using K = RestoreStep::Kind;
  const RestoreStep pause{K::kPause, kRestorePause};
  return {
      {K::kSetResizable},
      pause,
      {K::kClearSizeLimits},
      pause,
      {K::kSetDecorated},
      pause,
      {K::kSetSize, {}, kRestoredWidth, kRestoredHeight},
      pause,
      {K::kCentreOnMonitor, {}, kRestoredWidth, kRestoredHeight},
  };
}

void apply_restore_step(const RestoreStep& step, WindowPort& window) {
  using K = RestoreStep::Kind;
  switch (step.kind) {
    case K::kSetResizable:
      (void)window.set_resizable(true);
      break;
    case K::kPause:
      break;
    case K::kClearSizeLimits:
      (void)window.clear_size_limits();
      break;
    case K::kSetDecorated:
      (void)window.set_decorated(true);
      break;
    case K::kSetSize:
      (void)window.set_size(step.width, step.height);
      break;
    case K::kCentreOnMonitor: {
      const auto monitor = window.current_monitor();
      if (monitor && *monitor) {
        const Point p = centred_origin(**monitor, step.width, step.height);
        (void)window.move(p.x, p.y);
      }
      break;
    }
  }
}

}  // namespace tonvela
