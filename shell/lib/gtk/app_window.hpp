#pragma once
// One window of the application: a GTK window holding the web view of the interface, with its
// own command channel, shell marker and navigation guard.

#include <gtk/gtk.h>
#include "gtk/webkit_compat.hpp"  // the WebKit headers

#include <functional>
#include <string>

#include "commands/command.hpp"
#include "commands/host.hpp"
#include "gtk/gobject_ptr.hpp"
#include "gtk/web_context.hpp"

namespace zeku::gtk {

class AppWindow;

// What a window reports to whoever keeps the windows.
class WindowOwner {
 public:
  virtual void on_command(AppWindow& sender, const nlohmann::json& message, bool user_gesture, Responder responder) = 0;
  virtual void on_external_address(const std::string& uri) = 0;
  // The window is gone from the screen; the owner may delete it from inside this call.
  virtual void on_window_destroyed(const std::string& label) = 0;

 protected:
  ~WindowOwner() = default;
};

class AppWindow final : public HostWindow {
 public:
  AppWindow(WindowOwner& owner, const WebContext& web, const WindowSettings& settings);
  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;
  ~AppWindow() override;

  const std::string& label() const { return label_; }
  GtkWindow* gtk_window() const { return window_.get(); }
  WebKitWebView* view() const { return view_.get(); }
  std::string page_uri() const;

  // Runs `step` once every reply already sent to this window's page has been delivered.
  void after_page_caught_up(std::function<void()> step);

  std::string title() const override;
  void set_title(const std::string& title) override;
  void focus() override;
  bool always_on_top() const override { return always_on_top_; }
  void set_always_on_top(bool value) override;
  Status start_dragging() override;
  Size inner_size() const override;
  double scale_factor() const override;
  void deliver_event(const nlohmann::json& detail) override;

 private:
  static gboolean on_script_message(WebKitUserContentManager* manager, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_view_close(WebKitWebView* view, gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);

  WindowOwner& owner_;
  std::string label_;
  GRef<WebKitUserContentManager> content_;
  GRef<WebKitWebView> view_;
  GRef<GtkWindow> window_;
  bool always_on_top_ = false;
  bool destroyed_ = false;
};

}  // namespace zeku::gtk
