#pragma once
// Serves the embedded interface on zeku://app.

#include "gtk/webkit_compat.hpp"  // the WebKit headers

#include <span>

#include "core/embedded_asset.hpp"

namespace zeku::gtk {

// Registers the scheme on `context` as secure and CORS-enabled, so the page is a secure context
// and its module scripts load.
void register_asset_scheme(WebKitWebContext* context, std::span<const EmbeddedAsset> assets);

}  // namespace zeku::gtk
