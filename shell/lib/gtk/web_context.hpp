#pragma once
// The one WebKit context every window shares: persistent web data, the asset scheme, settings
// and, only when asked for on the command line, automation.

#include "gtk/webkit_compat.hpp"  // the WebKit headers

#include <filesystem>
#include <functional>

#include "core/data_dirs.hpp"
#include "gtk/gobject_ptr.hpp"

namespace zeku::gtk {

class WebContext {
 public:
  // `automation_view` gives the view an automation session drives.
  WebContext(const DataDirs& dirs, bool automation, std::function<WebKitWebView*()> automation_view);
  WebContext(const WebContext&) = delete;
  WebContext& operator=(const WebContext&) = delete;
  ~WebContext();

  WebKitWebContext* context() const { return context_.get(); }
  WebKitSettings* settings() const { return settings_.get(); }
  bool automation() const { return automation_; }

 private:
  static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_create_web_view(WebKitAutomationSession* session, gpointer self);

  // Downloads are written here first; it lives as long as the context that uses it.
  std::filesystem::path download_staging_;
  GRef<WebKitWebContext> context_;
  GRef<WebKitSettings> settings_;
  bool automation_;
  std::function<WebKitWebView*()> automation_view_;
};

}  // namespace zeku::gtk
