#pragma once
// The page side of the command channel: what the page posted, and the promise to settle.

#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include "commands/command.hpp"

namespace zeku::gtk {

// The posted value as JSON; values JSON cannot express arrive as null, which the dispatcher
// rejects as malformed.
nlohmann::json message_as_json(JSCValue* message);

// Settles the page's promise once: with the JSON result, or as an Error carrying the text.
Responder reply_responder(WebKitScriptMessageReply* reply, JSCValue* message);

}  // namespace zeku::gtk
