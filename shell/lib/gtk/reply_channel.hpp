#pragma once
// The native end of the command channel: what the bridge posted, and the promise to settle.

#include "gtk/webkit_compat.hpp"  // the WebKit headers

#include <nlohmann/json.hpp>

#include "commands/command.hpp"

namespace zeku::gtk {

struct PostedMessage {
  nlohmann::json command;
  bool user_gesture;
};

// The bridge posts {text, gesture}: the page's message as JSON text and whether a person's input
// was fresh. Anything else, or text beyond the bounds of command_message.hpp, fails with a
// message for the page.
Outcome<PostedMessage> posted_message(JSCValue* message);

// Settles the bridge's promise once: with the result as JSON text, or as an Error carrying the
// text of the failure.
Responder reply_responder(WebKitScriptMessageReply* reply, JSCValue* message);

}  // namespace zeku::gtk
