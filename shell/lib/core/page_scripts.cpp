#include "core/page_scripts.hpp"

#include "core/identity.hpp"

namespace zeku {

namespace {

// ASCII-only JSON: U+2028, U+2029 and every quote are escaped, so the text cannot end the
// literal early whatever the payload holds; invalid UTF-8 is replaced rather than thrown on.
std::string script_literal(const nlohmann::json& value) {
  return value.dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string shell_marker_script(std::string_view window_label) {
  const nlohmann::json marker = {
      {"label", window_label},
      {"platform", identity::platform},
      {"version", identity::version},
      {"identifier", identity::identifier},
  };
  return "Object.defineProperty(window, '__ZEKU_SHELL__', {value: Object.freeze(" + script_literal(marker) +
         "), enumerable: true});";
}

std::string event_dispatch_script(const nlohmann::json& detail) {
  return "window.dispatchEvent(new CustomEvent('" + std::string(identity::shell_event_name) +
         "', {detail: " + script_literal(detail) + "}));";
}

}  // namespace zeku
