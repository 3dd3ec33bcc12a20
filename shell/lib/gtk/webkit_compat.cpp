/*
 * Builds the WebKit context with persistent data folders and creates views tied to that context,
 * in the WebKitGTK 4.1 form.
 */
#include "gtk/webkit_compat.hpp"

namespace zeku::gtk::webkit {

GRef<WebKitWebContext> new_persistent_context(const DataDirs& dirs) {
  // The property list is terminated by nullptr; the context keeps its own reference to the
  // manager, so releasing this one on return is fine.
  auto manager = GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", dirs.webview_data.c_str(), "base-cache-directory", dirs.webview_cache.c_str(), nullptr));
  return GRef<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
}

GRef<WebKitWebView> new_web_view(WebKitWebContext* context, WebKitUserContentManager* content,
                                 WebKitSettings* settings, bool automation) {
  // web-context and is-controlled-by-automation are construct-only properties, so they must be
  // given to g_object_new rather than set afterwards.
  return GRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                                 "user-content-manager", content, "settings", settings,
                                                                 "is-controlled-by-automation",
                                                                 automation ? TRUE : FALSE, nullptr)));
}

}  // namespace zeku::gtk::webkit
