#pragma once
// Scripts the shell runs inside its pages.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace zeku {

// Runs before any page script: tells the interface it is hosted, and in which window.
std::string shell_marker_script(std::string_view window_label);

// Fires the shell event on the page's window. `detail` is {event, payload, source}.
std::string event_dispatch_script(const nlohmann::json& detail);

}  // namespace zeku
