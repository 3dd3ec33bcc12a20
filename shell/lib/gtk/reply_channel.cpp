/*
 * Turns what the page's bridge posts into a parsed command, and settles the bridge's promise with
 * that command's outcome. posted_message checks the shape of the posted object, parses its text
 * within the message bounds and reads the gesture flag. reply_responder wraps a held reply and its
 * JavaScript context in a shared PendingReply, so the returned Responder can be copied and called
 * after the message handler has returned.
 */
#include "gtk/reply_channel.hpp"

#include <memory>

#include "core/command_message.hpp"
#include "gtk/gobject_ptr.hpp"

namespace zeku::gtk {

namespace {

using ReplyPtr = CPtr<WebKitScriptMessageReply, webkit_script_message_reply_unref>;

// Held through a shared_ptr so every copy of the Responder settles the same reply; the reply
// reference keeps the WebKit reply alive until then.
struct PendingReply {
  ReplyPtr reply;
  GRef<JSCContext> context;  // results are built as values of the message's own context

  // A failure becomes a JavaScript Error with the failure's text; a success is sent as the dumped
  // JSON text, not as a parsed object.
  void settle(const Outcome<nlohmann::json>& outcome) const {
    if (!outcome) {
      webkit_script_message_reply_return_error_message(reply.get(), outcome.error().c_str());
      return;
    }
    std::string text;
    try {
      // nlohmann's dump throws a json exception when a string in the value is not valid UTF-8;
      // that case is answered as an error instead of escaping.
      text = outcome.value().dump();
    } catch (const nlohmann::json::exception&) {
      webkit_script_message_reply_return_error_message(reply.get(), "the result is not valid UTF-8");
      return;
    }
    // jsc_value_new_string returns a new reference, so it is adopted and released once the reply
    // has taken the value.
    auto value = GRef<JSCValue>::adopt(jsc_value_new_string(context.get(), text.c_str()));
    webkit_script_message_reply_return_value(reply.get(), value.get());
  }
};

}  // namespace

Outcome<PostedMessage> posted_message(JSCValue* message) {
  // Every shape problem gets this same message, so the page never learns which part was wrong.
  const Failure malformed = fail("malformed command message: expected JSON text from the bridge");
  if (!jsc_value_is_object(message)) return malformed;
  auto text = GRef<JSCValue>::adopt(jsc_value_object_get_property(message, "text"));
  auto gesture = GRef<JSCValue>::adopt(jsc_value_object_get_property(message, "gesture"));
  if (!text || !jsc_value_is_string(text.get())) return malformed;
  CharPtr chars(jsc_value_to_string(text.get()));
  if (!chars) return malformed;
  auto command = parse_command_message(chars.get());
  // A parse failure, including one from exceeding the size or depth bounds, keeps its own message.
  if (!command) return command.failure();
  // Counts as a gesture only when the property is a boolean and true; absent or of any other type,
  // it is false.
  const bool user_gesture = gesture && jsc_value_is_boolean(gesture.get()) && jsc_value_to_boolean(gesture.get());
  return PostedMessage{std::move(command).value(), user_gesture};
}

Responder reply_responder(WebKitScriptMessageReply* reply, JSCValue* message) {
  // Takes its own reference to the reply and retains the message's context, so both outlive the
  // call that delivered the message.
  auto pending = std::make_shared<PendingReply>(PendingReply{ReplyPtr(webkit_script_message_reply_ref(reply)),
                                                             GRef<JSCContext>::retain(jsc_value_get_context(message))});
  return Responder([pending](Outcome<nlohmann::json> outcome) { pending->settle(outcome); });
}

}  // namespace zeku::gtk
