#pragma once
// The WebKitGTK 4.1 calls that WebKitGTK 6 changes: where web data persists and how a view is
// tied to it. The rest of lib/gtk/ uses WebKit API that both share.

#include <webkit2/webkit2.h>

#include "core/data_dirs.hpp"
#include "gtk/gobject_ptr.hpp"

namespace zeku::gtk::webkit {

// A context whose IndexedDB, local storage and caches live in `dirs` and survive restarts.
GRef<WebKitWebContext> new_persistent_context(const DataDirs& dirs);

GRef<WebKitWebView> new_web_view(WebKitWebContext* context, WebKitUserContentManager* content,
                                 WebKitSettings* settings, bool automation);

}  // namespace zeku::gtk::webkit
