#pragma once
// Who the application is; fixed at build time.

#include <string_view>

namespace zeku::identity {

inline constexpr std::string_view identifier = "app.zeku.desktop";
inline constexpr std::string_view product_name = "Zeku";
inline constexpr std::string_view version = "0.9.16";
inline constexpr std::string_view description = "Zeku — заметки, задачи, календарь, канвасы";
inline constexpr std::string_view platform = "linux";

// The interface is served from this origin and nowhere else.
inline constexpr std::string_view app_scheme = "zeku";
inline constexpr std::string_view app_host = "app";
inline constexpr std::string_view app_origin = "zeku://app";

// connect-src stays open: the sync and account servers are whatever the person configures.
// Images come from the interface, from data URLs and over https, as notes ask for them.
inline constexpr std::string_view content_security_policy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: https:; "
    "connect-src 'self' ws: wss: http: https:; base-uri 'none'; form-action 'none'";

// Name of the page's message handler and of the DOM event that carries shell events.
inline constexpr std::string_view channel_name = "zeku";
inline constexpr std::string_view shell_event_name = "zeku-shell-event";

// The native handler lives only in this isolated script world, where no page script runs; a
// bridge injected into the top frame alone carries the page's messages to it.
inline constexpr std::string_view bridge_world = "zeku-bridge";
inline constexpr std::string_view bridge_request_event = "zeku-bridge-request";
inline constexpr std::string_view bridge_reply_event = "zeku-bridge-reply";

}  // namespace zeku::identity
