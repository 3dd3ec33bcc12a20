#pragma once
// What commands need from the desktop: windows, dialogs, clipboard, the system opener, the
// process and worker threads. The GTK shell implements it; tests use a scripted stand-in.
// Callbacks are always invoked on the main loop.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/outcome.hpp"

namespace zeku {

struct WindowSettings {
  std::string label;
  std::string url;  // full address on the app origin
  std::string title;
  int width;
  int height;
  int min_width;
  int min_height;
};

struct Size {
  int width;
  int height;
};

class HostWindow {
 public:
  virtual ~HostWindow() = default;
  virtual std::string title() const = 0;
  virtual void set_title(const std::string& title) = 0;
  virtual void focus() = 0;
  virtual bool always_on_top() const = 0;
  virtual void set_always_on_top(bool value) = 0;
  virtual Status start_dragging() = 0;
  // In physical pixels.
  virtual Size inner_size() const = 0;
  virtual double scale_factor() const = 0;
  // Fires the page's shell event with `detail` = {event, payload, source}.
  virtual void deliver_event(const nlohmann::json& detail) = 0;
};

struct PathRequest {
  std::string title;
  bool directory;
};

struct MessageRequest {
  std::string title;
  std::string message;
  std::string kind;  // "info", "warning" or "error"
};

struct ConfirmRequest {
  std::string title;
  std::string message;
  std::string ok_label;
  std::string cancel_label;
};

class Host {
 public:
  virtual ~Host() = default;

  virtual std::vector<std::string> window_labels() const = 0;
  virtual HostWindow* find_window(std::string_view label) = 0;
  virtual Status open_window(const WindowSettings& settings) = 0;

  // Dialogs are modal to the window labelled `parent` and never block the main loop.
  virtual void choose_path(std::string_view parent, const PathRequest& request,
                           std::function<void(std::optional<std::string>)> done) = 0;
  virtual void show_message(std::string_view parent, const MessageRequest& request, std::function<void()> done) = 0;
  virtual void confirm(std::string_view parent, const ConfirmRequest& request, std::function<void(bool)> done) = 0;

  virtual void read_clipboard(std::function<void(std::optional<std::string>)> done) = 0;
  virtual void write_clipboard(const std::string& text) = 0;

  virtual Status open_external(const std::string& uri) = 0;
  virtual void reveal_in_folder(const std::string& path, std::function<void(Status)> done) = 0;

  // Calls `answer` (which replies to the command that asked), then ends the main loop with `code`
  // once that reply has reached the page of window `sender`.
  virtual void exit(std::string_view sender, int code, std::function<void()> answer) = 0;
  // The same, then starts the program again with its original arguments. Fails without calling
  // `answer` when the program cannot be started again.
  virtual Status restart(std::string_view sender, std::function<void()> answer) = 0;

  // Runs `step` on the main loop once `delay_ms` have passed.
  virtual void run_later(unsigned delay_ms, std::function<void()> step) = 0;

  // Runs `work` on a worker thread, then `done` on the main loop. Both, and everything they hold,
  // are destroyed on the main loop too.
  virtual void run_in_worker(std::function<void()> work, std::function<void()> done) = 0;
};

}  // namespace zeku
