#pragma once
// Scripts the shell runs inside its pages.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace zeku {

// Runs before any page script: tells the interface it is hosted, and in which window.
std::string shell_marker_script(std::string_view window_label);

// The page's end of the command channel, in the page's own world of the top frame:
// window.webkit.messageHandlers.zeku.postMessage(message) sends the message as JSON text to the
// bridge and returns a promise of the answer.
std::string page_channel_script();

// The bridge, in the isolated world of the top frame: it hands requests to the native handler
// only while the frame is the top one and its origin is the application's.
std::string bridge_script();

// Fires the shell event on the page's window. `detail` is {event, payload, source}.
std::string event_dispatch_script(const nlohmann::json& detail);

}  // namespace zeku
