// window.*: each command acts on the window named by `label`, or on the sender's own window.

#include "commands/handlers.hpp"

namespace zeku::commands {

namespace {

// Uses the `label` argument when present, otherwise the sender's own label from the context. The
// label is then resolved through labelled_window.
HostWindow& target(const Context& context, const json& args) {
  return labelled_window(*context.host, optional_string_arg(args, "label").value_or(context.label));
}

}  // namespace

// Returns the labels the host lists; arguments are ignored.
Outcome<json> window_get_all_windows(const Context& context, const json&) {
  return json(context.host->window_labels());
}

Outcome<json> window_set_focus(const Context& context, const json& args) {
  target(context, args).focus();
  return json(nullptr);
}

Outcome<json> window_title(const Context& context, const json& args) { return json(target(context, args).title()); }

Outcome<json> window_set_title(const Context& context, const json& args) {
  HostWindow& window = target(context, args);
  window.set_title(string_arg(args, "title"));
  return json(nullptr);
}

Outcome<json> window_is_always_on_top(const Context& context, const json& args) {
  return json(target(context, args).always_on_top());
}

Outcome<json> window_set_always_on_top(const Context& context, const json& args) {
  HostWindow& window = target(context, args);
  // An absent value is an error rather than falling back to false, so a call without it cannot
  // silently clear always-on-top. The window is looked up before this check.
  if (!args.contains("value")) throw CommandError("missing argument value");
  window.set_always_on_top(bool_arg(args, "value", false));
  return json(nullptr);
}

Outcome<json> window_start_dragging(const Context& context, const json& args) {
  // start_dragging may fail; its failure is passed on as the outcome.
  auto started = target(context, args).start_dragging();
  if (!started) return started.failure();
  return json(nullptr);
}

// Width and height are in physical pixels, as HostWindow reports them; the scale factor is a
// separate command.
Outcome<json> window_inner_size(const Context& context, const json& args) {
  const Size size = target(context, args).inner_size();
  return json{{"width", size.width}, {"height", size.height}};
}

Outcome<json> window_scale_factor(const Context& context, const json& args) {
  return json(target(context, args).scale_factor());
}

}  // namespace zeku::commands
