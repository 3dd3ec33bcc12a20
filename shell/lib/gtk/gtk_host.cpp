/*
 * Implements the Host interface for commands on GTK. Windows are kept by label. Dialog, clipboard
 * and opener calls go to helper functions, with the parent window looked up by label, and window
 * reports become dispatch calls or bookkeeping. Exit and restart answer the sender first and quit
 * only once the reply has reached the page or a timeout has passed. quit stops the main loop once
 * and records the code, which the caller reads through exit_code and restart_requested afterwards.
 */
#include "gtk/gtk_host.hpp"

#include <unistd.h>

#include <cerrno>

#include "commands/dispatcher.hpp"
#include "core/file_io.hpp"
#include "gtk/clipboard.hpp"
#include "gtk/dialogs.hpp"
#include "gtk/downloads.hpp"
#include "gtk/main_loop.hpp"
#include "gtk/opener.hpp"
#include "gtk/toolkit.hpp"

namespace zeku::gtk {

namespace {

// Checked for execute permission before a restart is accepted.
constexpr const char* kSelf = "/proc/self/exe";

// A page too busy to take its reply does not keep the program from ending for long.
constexpr unsigned kReplyPatienceMs = 5000;

}  // namespace

GtkHost::GtkHost(DataDirs dirs, bool automation)
    : dirs_(std::move(dirs)), web_(dirs_, automation, [this]() -> WebKitWebView* {
        AppWindow* main = app_window(main_window_label);
        return main == nullptr ? nullptr : main->view();
      }) {}

GtkHost::~GtkHost() {
  // Before web_ goes; a window deleted by its owner disconnects first, so nothing reports back.
  windows_.clear();
}

void GtkHost::open_main_window(const WindowConfig& config) {
  const WindowSettings settings{
      std::string(config.label), std::string(config.url), std::string(config.title), config.width, config.height,
      config.min_width,          config.min_height};
  windows_.emplace(settings.label, std::make_unique<AppWindow>(*this, web_, settings));
}

std::vector<std::string> GtkHost::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, window] : windows_) labels.push_back(label);
  return labels;
}

HostWindow* GtkHost::find_window(std::string_view label) { return app_window(label); }

Status GtkHost::open_window(const WindowSettings& settings) {
  // A duplicate label is refused, so each label names exactly one window.
  if (windows_.count(settings.label) != 0) return fail("a window labelled " + settings.label + " already exists");
  windows_.emplace(settings.label, std::make_unique<AppWindow>(*this, web_, settings));
  return success();
}

void GtkHost::choose_path(std::string_view parent, const PathRequest& request,
                          std::function<void(std::optional<std::string>)> done) {
  gtk::choose_path(parent_window(parent), request, std::move(done));
}

void GtkHost::show_message(std::string_view parent, const MessageRequest& request, std::function<void()> done) {
  gtk::show_message(parent_window(parent), request, std::move(done));
}

void GtkHost::confirm(std::string_view parent, const ConfirmRequest& request, std::function<void(bool)> done) {
  gtk::confirm(parent_window(parent), request, std::move(done));
}

void GtkHost::read_clipboard(std::function<void(std::optional<std::string>)> done) {
  read_clipboard_text(std::move(done));
}

void GtkHost::write_clipboard(const std::string& text) { write_clipboard_text(text); }

Status GtkHost::open_external(const std::string& uri) { return open_with_system(uri); }

void GtkHost::reveal_in_folder(const std::string& path, std::function<void(Status)> done) {
  reveal_in_file_manager(path, std::move(done));
}

void GtkHost::exit(std::string_view sender, int code, std::function<void()> answer) {
  // The answer goes out first; the quit waits until the page has taken it.
  answer();
  after_reply(sender, [this, code] { quit(code); });
}

Status GtkHost::restart(std::string_view sender, std::function<void()> answer) {
  // The check comes before answering, so a program that cannot be run again gets an error instead
  // of a quit.
  if (::access(kSelf, X_OK) != 0) return fail("cannot restart: " + system_message(errno));
  answer();
  // Set before quitting, so the caller sees it once the main loop has ended.
  restart_requested_ = true;
  after_reply(sender, [this] { quit(0); });
  return success();
}

void GtkHost::after_reply(std::string_view sender, std::function<void()> step) {
  // Up to three triggers call run_once: the timeout, the window's caught-up notice, or an idle
  // post when the sender window no longer exists. The first one runs the step and the rest find it
  // empty. Example: a page that takes its reply after 50 ms runs the step then, and at 5000 ms the
  // timeout finds nothing left to run.
  auto once = std::make_shared<std::function<void()>>(std::move(step));
  auto run_once = [once] {
    if (!*once) return;
    auto step = std::move(*once);
    *once = nullptr;
    step();
  };
  post_to_main(run_once, kReplyPatienceMs);
  if (AppWindow* window = app_window(sender)) {
    window->after_page_caught_up(run_once);
  } else {
    post_to_main(run_once);
  }
}

void GtkHost::run_later(unsigned delay_ms, std::function<void()> step) { post_to_main(std::move(step), delay_ms); }

void GtkHost::run_in_worker(std::function<void()> work, std::function<void()> done) {
  run_on_worker(std::move(work), std::move(done));
}

void GtkHost::on_command(AppWindow& sender, const nlohmann::json& message, bool user_gesture, Responder responder) {
  Context context;
  context.label = sender.label();
  context.page_uri = sender.page_uri();
  // True only when the window registered under that label is this very sender object.
  context.from_window_view = app_window(sender.label()) == &sender;
  context.user_gesture = user_gesture;
  context.data_dir = dirs_.data;
  // Read for every command, so a change to the downloads folder applies from the next command on.
  context.downloads_dir = download_folder();
  context.scope = &scope_;
  context.host = this;
  dispatch(context, message, std::move(responder));
}

void GtkHost::on_external_address(const std::string& uri) {
  if (auto opened = open_with_system(uri); !opened)
    g_warning("cannot open %s: %s", uri.c_str(), opened.error().c_str());
}

void GtkHost::on_window_destroyed(const std::string& label) {
  // Erasing deletes the window from inside its own callback, which WindowOwner allows; closing the
  // main window ends the program with code 0.
  windows_.erase(label);
  if (label == main_window_label) quit(0);
}

AppWindow* GtkHost::app_window(std::string_view label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

GtkWindow* GtkHost::parent_window(std::string_view label) const {
  AppWindow* window = app_window(label);
  return window == nullptr ? nullptr : window->gtk_window();
}

void GtkHost::quit(int code) {
  // The first code wins. Example: exit(3) and then the main window closing calls quit(0), which is
  // ignored, so the exit code stays 3.
  if (quitting_) return;
  quitting_ = true;
  exit_code_ = code;
  toolkit::quit_main_loop();
}

}  // namespace zeku::gtk
