#include "bridge.h"

#include <jsc/jsc.h>

#include <nlohmann/json.hpp>
#include <string>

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

// The page's reply to one message, kept with its context until the command answers, which a
// facility may do after the handler has returned.
Reply keep_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
  webkit_script_message_reply_ref(reply);
  g_object_ref(context);
  return [reply, context](Answer answer) {
    if (answer) {
      reply_json(reply, context, *answer);
    } else {
      reply_error(reply, answer.error());
    }
    g_object_unref(context);
    webkit_script_message_reply_unref(reply);
  };
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& targets = *static_cast<BridgeTargets*>(data);
  // The view never leaves our own origin (see the navigation policy), so its address tells
  // who is speaking; anything else gets no command run.
  if (!is_own_origin(webkit_web_view_get_uri(targets.main.view()))) {
    reply_error(reply, "host: commands are answered only for the application's own page");
    return TRUE;
  }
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
  run_command(name, args, {targets.main, targets.shell},
              keep_reply(reply, jsc_value_get_context(message)));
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
