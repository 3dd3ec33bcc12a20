#pragma once
// The native end of the command channel: what the bridge posted, and the promise to settle.

#include "gtk/webkit_compat.hpp"  // the WebKit headers

#include <nlohmann/json.hpp>

#include "commands/command.hpp"

namespace zeku::gtk {

// The bridge posts the page's message as JSON text; anything else, or text beyond the bounds of
// command_message.hpp, fails with a message for the page.
Outcome<nlohmann::json> message_as_json(JSCValue* message);

// Settles the bridge's promise once: with the result as JSON text, or as an Error carrying the
// text of the failure.
Responder reply_responder(WebKitScriptMessageReply* reply, JSCValue* message);

}  // namespace zeku::gtk
