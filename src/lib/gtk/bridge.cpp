#include "bridge.h"

#include <jsc/jsc.h>

#include <nlohmann/json.hpp>
#include <string>

#include "commands.h"
#include "downloads.h"
#include "feed.h"
#include "opener.h"
#include "origin.h"

namespace tonvela::gtk {
namespace {

constexpr const char* kHandlerName = "host";

void reply_error(WebKitScriptMessageReply* reply, const std::string& text) {
  webkit_script_message_reply_return_error_message(reply, text.c_str());
}

void reply_json(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& json) {
  JSCValue* value = jsc_value_new_from_json(context, json.c_str());
  if (!value) {
    reply_error(reply, "host: the answer could not be handed to the page");
    return;
  }
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

void reply_result(WebKitScriptMessageReply* reply, JSCContext* context,
                  const CommandResult& result) {
  if (result.ok) {
    reply_json(reply, context, result.value);
  } else {
    reply_error(reply, result.value);
  }
}

// Shell facilities: the grant check has passed; each one vets its own arguments and answers
// through `reply`, possibly after this returns.
// Keeps the reply and its context until an asynchronous facility answers.
std::function<void(CommandResult)> later(WebKitScriptMessageReply* reply, JSCContext* context) {
  webkit_script_message_reply_ref(reply);
  g_object_ref(context);
  return [reply, context](CommandResult result) {
    reply_result(reply, context, result);
    g_object_unref(context);
    webkit_script_message_reply_unref(reply);
  };
}

void run_facility(const std::string& name, const nlohmann::json& args, BridgeTargets& targets,
                  WebKitScriptMessageReply* reply, JSCContext* context) {
  MainWindow& main = targets.main;
  if (name == "opener.open_url") {
    CommandResult checked = check_open_url(args);
    if (!checked.ok) {
      reply_error(reply, checked.value);
      return;
    }
    // The page hears back once the default program has started, or why it could not.
    open_url(main.window(), checked.value,
             [answer = later(reply, context)](std::optional<std::string> error) {
               answer(error ? CommandResult{false, *error} : CommandResult{true, "null"});
             });
    return;
  }
  if (name == "clipboard.write_text") {
    CommandResult checked = check_clipboard_text(args);
    if (checked.ok) {
      // The clipboard of the window's display: what the user pastes elsewhere.
      gtk_clipboard_set_text(
          gtk_widget_get_clipboard(GTK_WIDGET(main.window()), GDK_SELECTION_CLIPBOARD),
          checked.value.c_str(), static_cast<gint>(checked.value.size()));
      checked.value = "null";
    }
    reply_result(reply, context, checked);
    return;
  }
  if (name == "sponsors.fetch_feed") {
    // The page falls back to its built-in feed on an error, and on null (no service set).
    fetch_sponsor_feed(
        [answer = later(reply, context)](std::optional<std::string> body, std::string error) {
          if (body) {
            answer({true, nlohmann::json(*body).dump(-1, ' ', false,
                                                     nlohmann::json::error_handler_t::replace)});
          } else if (error.empty()) {
            answer({true, "null"});
          } else {
            answer({false, std::move(error)});
          }
        });
    return;
  }
  if (name == "downloads.save_text") {
    auto checked = check_save_text(args);
    if (const auto* error = std::get_if<std::string>(&checked)) {
      reply_error(reply, *error);
      return;
    }
    const auto& file = std::get<TextFile>(checked);
    const SavedFile saved = save_text_download(file.name, file.text);
    reply_result(reply, context,
                 saved.path
                     ? CommandResult{true, nlohmann::json(*saved.path)
                                               .dump(-1, ' ', false,
                                                     nlohmann::json::error_handler_t::replace)}
                     : CommandResult{false, saved.error});
    return;
  }
  if (name == "shortcut.register") {
    CommandResult checked = check_shortcut_args(args);
    if (checked.ok) {
      const auto refused = targets.shortcuts.register_shortcut(checked.value);
      checked = refused ? CommandResult{false, *refused} : CommandResult{true, "null"};
    }
    reply_result(reply, context, checked);
    return;
  }
  if (name == "shortcut.unregister_all") {
    const CommandResult checked = check_no_args(name, args);
    if (checked.ok) targets.shortcuts.unregister_all();
    reply_result(reply, context, checked);
    return;
  }
  if (name == "updater.check" || name == "updater.download_and_install") {
    const CommandResult checked = check_no_args(name, args);
    if (!checked.ok) {
      reply_result(reply, context, checked);
    } else if (name == "updater.check") {
      targets.updater.check(later(reply, context));
    } else {
      targets.updater.download_and_install(later(reply, context));
    }
    return;
  }
  if (name == "process.relaunch") {
    CommandResult checked = check_no_args(name, args);
    if (checked.ok) {
      if (auto error = targets.relaunch()) checked = {false, *error};
    }
    reply_result(reply, context, checked);
    return;
  }
  reply_error(reply, name + " is not available in this build");
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& targets = *static_cast<BridgeTargets*>(data);
  MainWindow& main = targets.main;
  // The view never leaves our own origin (see the navigation policy), so its address tells
  // who is speaking; anything else gets no command run.
  if (!is_own_origin(webkit_web_view_get_uri(main.view()))) {
    reply_error(reply, "host: commands are answered only for the application's own page");
    return TRUE;
  }
  JSCContext* context = jsc_value_get_context(message);
  nlohmann::json parsed;
  if (jsc_value_is_object(message)) {
    char* text = jsc_value_to_json(message, 0);
    if (text) parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    g_free(text);
  }
  if (!parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string()) {
    reply_error(reply, "host: a message must be an object with a text field \"cmd\"");
    return TRUE;
  }
  const std::string name = parsed["cmd"].get<std::string>();
  // No args at all means none; any other non-object is refused by the command.
  const nlohmann::json args = parsed.contains("args") ? parsed["args"] : nlohmann::json::object();
  switch (route_command(name)) {
    case Route::refused:
      reply_error(reply, refused_text(name));
      break;
    case Route::host:
      reply_result(reply, context, dispatch_command(name, args, main));
      break;
    case Route::facility:
      run_facility(name, args, targets, reply, context);
      break;
  }
  return TRUE;
}

}  // namespace

bool install_bridge(BridgeTargets& targets) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(targets.main.view());
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName,
                                                                              nullptr)) {
    return false;
  }
  return g_signal_connect(content, "script-message-with-reply-received::host",
                          G_CALLBACK(on_message), &targets) != 0;
}

}  // namespace tonvela::gtk
