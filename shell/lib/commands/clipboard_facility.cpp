// clipboard.*: plain text only.

#include "commands/handlers.hpp"

namespace zeku::commands {

void clipboard_read_text(const Context& context, const json&, Responder responder) {
  // When the host reports no text the page gets an empty string, not null; guarded turns a throw
  // from resolve into a rejection.
  context.host->read_clipboard([responder](std::optional<std::string> text) {
    guarded(responder, [&] { responder.resolve(text.value_or("")); });
  });
}

Outcome<json> clipboard_write_text(const Context& context, const json& args) {
  context.host->write_clipboard(string_arg(args, "text"));
  return json(nullptr);
}

}  // namespace zeku::commands
