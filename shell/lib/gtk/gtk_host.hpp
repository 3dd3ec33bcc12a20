/*
 * Declares the GTK host, which owns the data folders, the file scope, the shared WebContext and
 * every AppWindow. It acts as the Host for commands and as the WindowOwner for its windows.
 * Windows report back through the private WindowOwner overrides, and the program reads exit_code
 * and restart_requested once the main loop has ended.
 */
#pragma once
// The desktop as commands see it: keeps the windows by label and answers the Host interface
// with GTK, WebKit and GIO.

#include <map>
#include <memory>
#include <string>

#include "commands/host.hpp"
#include "core/data_dirs.hpp"
#include "core/fs_scope.hpp"
#include "core/window_config.hpp"
#include "gtk/app_window.hpp"
#include "gtk/web_context.hpp"

namespace zeku::gtk {

class GtkHost final : public Host, public WindowOwner {
 public:
  GtkHost(DataDirs dirs, bool automation);
  GtkHost(const GtkHost&) = delete;
  GtkHost& operator=(const GtkHost&) = delete;
  ~GtkHost() override;

  void open_main_window(const WindowConfig& config);

  // Meaningful once quit has run; until then it stays 0.
  int exit_code() const { return exit_code_; }
  // True only after a restart command was accepted.
  bool restart_requested() const { return restart_requested_; }

  std::vector<std::string> window_labels() const override;
  HostWindow* find_window(std::string_view label) override;
  Status open_window(const WindowSettings& settings) override;
  void choose_path(std::string_view parent, const PathRequest& request,
                   std::function<void(std::optional<std::string>)> done) override;
  void show_message(std::string_view parent, const MessageRequest& request, std::function<void()> done) override;
  void confirm(std::string_view parent, const ConfirmRequest& request, std::function<void(bool)> done) override;
  void read_clipboard(std::function<void(std::optional<std::string>)> done) override;
  void write_clipboard(const std::string& text) override;
  Status open_external(const std::string& uri) override;
  void reveal_in_folder(const std::string& path, std::function<void(Status)> done) override;
  void exit(std::string_view sender, int code, std::function<void()> answer) override;
  Status restart(std::string_view sender, std::function<void()> answer) override;
  void run_later(unsigned delay_ms, std::function<void()> step) override;
  void run_in_worker(std::function<void()> work, std::function<void()> done) override;

 private:
  void on_command(AppWindow& sender, const nlohmann::json& message, bool user_gesture, Responder responder) override;
  void on_external_address(const std::string& uri) override;
  void on_window_destroyed(const std::string& label) override;

  AppWindow* app_window(std::string_view label) const;
  GtkWindow* parent_window(std::string_view label) const;
  // Stops the main loop once; later calls change nothing.
  void quit(int code);
  // Runs `step` once the replies sent to window `sender` have reached its page.
  void after_reply(std::string_view sender, std::function<void()> step);

  DataDirs dirs_;
  // Each command's context gets a pointer to it, so it lives as long as the host.
  FsScope scope_;
  WebContext web_;
  // Declared after web_: windows go before the context they use.
  std::map<std::string, std::unique_ptr<AppWindow>, std::less<>> windows_;
  int exit_code_ = 0;
  bool restart_requested_ = false;
  // Makes quit take effect only once.
  bool quitting_ = false;
};

}  // namespace zeku::gtk
