// event.*: events between windows, delivered as the page's shell event.

#include "commands/handlers.hpp"

namespace zeku::commands {

namespace {

json event_detail(const Context& context, const json& args) {
  auto payload = args.find("payload");
  // The payload passes through as any JSON value, or null when absent; source is taken from the
  // sending window's label, not from args.
  return {{"event", string_arg(args, "event")},
          {"payload", payload == args.end() ? json(nullptr) : *payload},
          {"source", context.label}};
}

}  // namespace

Outcome<json> event_emit(const Context& context, const json& args) {
  const json detail = event_detail(context, args);
  // Delivers to every listed window; a label whose window is gone between listing and lookup is
  // skipped.
  for (const std::string& label : context.host->window_labels()) {
    if (HostWindow* window = context.host->find_window(label)) window->deliver_event(detail);
  }
  return json(nullptr);
}

Outcome<json> event_emit_to(const Context& context, const json& args) {
  HostWindow& target = labelled_window(*context.host, string_arg(args, "target"));
  target.deliver_event(event_detail(context, args));
  return json(nullptr);
}

}  // namespace zeku::commands
