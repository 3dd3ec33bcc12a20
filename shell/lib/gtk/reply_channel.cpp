#include "gtk/reply_channel.hpp"

#include <memory>

#include "gtk/gobject_ptr.hpp"

namespace zeku::gtk {

namespace {

using ReplyPtr = CPtr<WebKitScriptMessageReply, webkit_script_message_reply_unref>;

struct PendingReply {
  ReplyPtr reply;
  GRef<JSCContext> context;  // results are built as values of the message's own context

  void settle(const Outcome<nlohmann::json>& outcome) const {
    if (!outcome) {
      webkit_script_message_reply_return_error_message(reply.get(), outcome.error().c_str());
      return;
    }
    std::string text;
    try {
      text = outcome.value().dump();
    } catch (const nlohmann::json::exception&) {
      webkit_script_message_reply_return_error_message(reply.get(), "the result is not valid UTF-8");
      return;
    }
    auto value = GRef<JSCValue>::adopt(jsc_value_new_from_json(context.get(), text.c_str()));
    webkit_script_message_reply_return_value(reply.get(), value.get());
  }
};

}  // namespace

nlohmann::json message_as_json(JSCValue* message) {
  CharPtr text(jsc_value_to_json(message, 0));
  if (!text) return nullptr;
  return nlohmann::json::parse(text.get(), nullptr, /*allow_exceptions=*/false);
}

Responder reply_responder(WebKitScriptMessageReply* reply, JSCValue* message) {
  auto pending = std::make_shared<PendingReply>(PendingReply{ReplyPtr(webkit_script_message_reply_ref(reply)),
                                                             GRef<JSCContext>::retain(jsc_value_get_context(message))});
  return Responder([pending](Outcome<nlohmann::json> outcome) { pending->settle(outcome); });
}

}  // namespace zeku::gtk
