/*
 * One application window: a GTK window holding a web view. The view's content manager injects the
 * marker, page channel and bridge scripts into the top frame and registers the native handler only
 * in the bridge world. Commands arrive through on_script_message and go to the WindowOwner with a
 * responder for the answer. Navigations are sorted by classify_navigation, and events go out
 * through deliver_event. The owner learns of the window's end through on_window_destroyed. The
 * destructor disconnects every handler bound to this object and destroys the GTK window if it
 * still exists.
 */
#include "gtk/app_window.hpp"

#include <exception>

#include "core/app_origin.hpp"
#include "core/identity.hpp"
#include "core/page_scripts.hpp"
#include "gtk/reply_channel.hpp"
#include "gtk/toolkit.hpp"
#include "gtk/webkit_compat.hpp"

namespace zeku::gtk {

namespace {

using UserScriptPtr = CPtr<WebKitUserScript, webkit_user_script_unref>;

// Kept as a std::string so that its c_str stays valid wherever the WebKit calls need the world
// name.
const std::string kBridgeWorld(identity::bridge_world);

// Top frame only, before any page script; `world` null is the page's own world.
void add_top_frame_script(WebKitUserContentManager* manager, const std::string& source, const char* world) {
  const auto frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
  const auto time = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
  // UserScriptPtr releases the local reference when it goes out of scope, after the script has
  // been added.
  UserScriptPtr script(world == nullptr
                           ? webkit_user_script_new(source.c_str(), frames, time, nullptr, nullptr)
                           : webkit_user_script_new_for_world(source.c_str(), frames, time, world, nullptr, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

GRef<WebKitUserContentManager> content_manager_for(const std::string& label) {
  auto manager = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  // All three scripts run at document start. The marker and the page channel go into the page's
  // world, and the bridge goes into its own world.
  add_top_frame_script(manager.get(), shell_marker_script(label), nullptr);
  add_top_frame_script(manager.get(), page_channel_script(), nullptr);
  add_top_frame_script(manager.get(), bridge_script(), kBridgeWorld.c_str());
  return manager;
}

// Boxes the continuation so it can travel through the gpointer of the async callback.
struct CatchUp {
  std::function<void()> step;
};

void on_caught_up(GObject*, GAsyncResult* result, gpointer data) {
  // reclaim takes back what hand_over gave away, so the CatchUp is freed when this returns. The
  // result is finished and dropped, and `step` runs whether the evaluation succeeded or not.
  auto pending = reclaim<CatchUp>(data);
  auto value = GRef<JSCValue>::adopt(webkit_web_view_evaluate_javascript_finish(
      WEBKIT_WEB_VIEW(g_async_result_get_source_object(result)), result, nullptr));
  pending->step();
}

}  // namespace

AppWindow::AppWindow(WindowOwner& owner, const WebContext& web, const WindowSettings& settings)
    : owner_(owner), label_(settings.label), content_(content_manager_for(settings.label)) {
  const std::string channel(identity::channel_name);
  // The detailed signal fires only for messages to the channel's name, and it is connected before
  // the handler is registered so no message can arrive unheard.
  g_signal_connect(content_.get(), ("script-message-with-reply-received::" + channel).c_str(),
                   G_CALLBACK(on_script_message), this);
  // Only the bridge's isolated world gets the handler: no frame's own scripts can reach it.
  webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(), channel.c_str(),
                                                                         kBridgeWorld.c_str());

  view_ = webkit::new_web_view(web.context(), content_.get(), web.settings(), web.automation());
  g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_.get(), "close", G_CALLBACK(on_view_close), this);

  window_ = GRef<GtkWindow>::adopt(toolkit::new_window());
  gtk_window_set_title(window_.get(), settings.title.c_str());
  gtk_window_set_default_size(window_.get(), settings.width, settings.height);
  toolkit::set_minimum_size(window_.get(), settings.min_width, settings.min_height);
  toolkit::set_content(window_.get(), GTK_WIDGET(view_.get()));
  g_signal_connect(window_.get(), "destroy", G_CALLBACK(on_destroy), this);

  // The page is loaded only after every signal is connected, so even the first navigation goes
  // through on_decide_policy.
  webkit_web_view_load_uri(view_.get(), settings.url.c_str());
  toolkit::show(window_.get());
}

AppWindow::~AppWindow() {
  // Disconnecting first means destroying the window below cannot call on_destroy on an object that
  // is being torn down.
  g_signal_handlers_disconnect_by_data(content_.get(), this);
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  // destroyed_ is set by on_destroy, so a window already gone is not destroyed a second time.
  if (!destroyed_) toolkit::destroy(window_.get());
}

std::string AppWindow::page_uri() const {
  const char* uri = webkit_web_view_get_uri(view_.get());
  return uri == nullptr ? std::string() : std::string(uri);
}

std::string AppWindow::title() const {
  const char* title = gtk_window_get_title(window_.get());
  return title == nullptr ? std::string() : std::string(title);
}

void AppWindow::set_title(const std::string& title) { gtk_window_set_title(window_.get(), title.c_str()); }

void AppWindow::focus() { gtk_window_present(window_.get()); }

void AppWindow::set_always_on_top(bool value) {
  toolkit::keep_above(window_.get(), value);
  always_on_top_ = value;
}

Status AppWindow::start_dragging() {
  auto moving = toolkit::begin_move(window_.get());
  if (!moving) return fail("window " + label_ + " " + moving.error());
  return success();
}

Size AppWindow::inner_size() const {
  const Size logical = toolkit::size(window_.get());
  const int scale = toolkit::scale(window_.get());
  // Gives physical pixels: 1280 x 820 logical at scale 2 gives 2560 x 1640.
  return {logical.width * scale, logical.height * scale};
}

double AppWindow::scale_factor() const { return toolkit::scale(window_.get()); }

void AppWindow::deliver_event(const nlohmann::json& detail) {
  const std::string script = event_dispatch_script(detail);
  // Nothing is told of the outcome: there is no callback, and a failed evaluation is dropped.
  webkit_web_view_evaluate_javascript(view_.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

// The trivial script runs in the bridge world; `step` is run later from on_caught_up.
void AppWindow::after_page_caught_up(std::function<void()> step) {
  // Messages to the page's process arrive in order: once this evaluation has run there, every
  // reply sent before it has been delivered and its promise settled.
  webkit_web_view_evaluate_javascript(view_.get(), "0", 1, kBridgeWorld.c_str(), nullptr, nullptr, on_caught_up,
                                      hand_over(std::make_unique<CatchUp>(CatchUp{std::move(step)})));
}

gboolean AppWindow::on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                      gpointer self) {
  auto* window = static_cast<AppWindow*>(self);
  try {
    // The responder is made before parsing, so a malformed message still gets a rejection as its
    // answer.
    Responder responder = reply_responder(reply, message);
    auto parsed = posted_message(message);
    if (!parsed) return (responder.reject(parsed.error()), TRUE);
    window->owner_.on_command(*window, parsed->command, parsed->user_gesture, std::move(responder));
  } catch (const std::exception& error) {
    // Returning TRUE below even after an exception tells WebKit that this handler owns the reply.
    g_warning("command channel: %s", error.what());
  }
  return TRUE;
}

gboolean AppWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self) {
  // Response decisions are left to WebKit's default handling by returning FALSE.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string address = uri == nullptr ? std::string() : std::string(uri);
  const bool user_gesture = webkit_navigation_action_is_user_gesture(action);
  // Requests to open a new window are classified separately from navigation in place.
  switch (classify_navigation(address, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION, user_gesture)) {
    case NavigationVerdict::stay:
      webkit_policy_decision_use(decision);
      break;
    case NavigationVerdict::open_externally:
      webkit_policy_decision_ignore(decision);
      static_cast<AppWindow*>(self)->owner_.on_external_address(address);
      break;
    case NavigationVerdict::download:
      webkit_policy_decision_download(decision);
      break;
    case NavigationVerdict::ignore:
      webkit_policy_decision_ignore(decision);
      break;
  }
  return TRUE;
}

void AppWindow::on_view_close(WebKitWebView*, gpointer self) {
  // The page asked to close, which destroys the GTK window; destruction then reaches on_destroy.
  toolkit::destroy(static_cast<AppWindow*>(self)->window_.get());
}

void AppWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<AppWindow*>(self);
  window->destroyed_ = true;
  // The label and owner are copied out first, because the owner may delete this window during the
  // call.
  const std::string label = window->label_;
  WindowOwner& owner = window->owner_;
  owner.on_window_destroyed(label);  // `window` may be deleted from here on
}

}  // namespace zeku::gtk
