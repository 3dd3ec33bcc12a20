// Title-bar and paste commands. Windows here keep the system's own title bar, which follows the
// desktop theme, and there is no system paste path: the interface reads the clipboard itself.

#include "commands/handlers.hpp"

namespace zeku::commands {

namespace {

Outcome<json> for_own_window(const Context& context) {
  if (!context.from_window_view) return fail("current webview is not a WebviewWindow");
  return json(nullptr);
}

}  // namespace

Outcome<json> paint_title_bar(const Context& context, const json& args) {
  (void)bool_arg(args, "dark", false);
  return for_own_window(context);
}

Outcome<json> title_bar_double_click(const Context& context, const json&) { return for_own_window(context); }

Outcome<json> native_paste(const Context&, const json&) { return json(false); }

}  // namespace zeku::commands
