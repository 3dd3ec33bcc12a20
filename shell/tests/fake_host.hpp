#pragma once
// A scripted desktop for command tests: dialogs answer what the test set up, windows record what
// they were told, and worker jobs run at once.

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/command.hpp"
#include "temp_dir.hpp"

namespace zeku::testing {

struct FakeWindow : HostWindow {
  std::string window_title = "Zeku";
  bool on_top = false;
  bool focused = false;
  std::vector<nlohmann::json> events;

  std::string title() const override { return window_title; }
  void set_title(const std::string& title) override { window_title = title; }
  void focus() override { focused = true; }
  bool always_on_top() const override { return on_top; }
  void set_always_on_top(bool value) override { on_top = value; }
  Status start_dragging() override { return success(); }
  Size inner_size() const override { return {1280, 820}; }
  double scale_factor() const override { return 1; }
  void deliver_event(const nlohmann::json& detail) override { events.push_back(detail); }
};

class FakeHost : public Host {
 public:
  FakeHost();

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

  FakeWindow& window(const std::string& label);
  // Runs every step waiting for time to pass, as if their delays were over.
  void pass_time();
  // Runs every held worker job and its completion.
  void release_workers();

  // What the next path dialog answers: a path, or nullopt for a cancelled dialog.
  std::optional<std::string> next_choice;
  std::optional<std::string> clipboard;
  bool confirm_answer = false;
  std::vector<PathRequest> path_requests;
  std::vector<WindowSettings> opened_windows;
  std::vector<std::string> opened_uris;
  std::vector<std::string> revealed;
  std::optional<int> exit_code;
  bool restarted = false;
  // When set, worker jobs wait for release_workers instead of running at once.
  bool hold_workers = false;
  std::vector<unsigned> delays;

 private:
  std::map<std::string, std::unique_ptr<FakeWindow>, std::less<>> windows_;
  std::vector<std::function<void()>> later_;
  std::vector<std::pair<std::function<void()>, std::function<void()>>> held_;
};

// A command context whose data folder is a fresh temporary directory.
struct Harness {
  Harness() = default;
  explicit Harness(ResolveMode resolve) : scope(resolve) {}
  Harness(ResolveMode resolve, const std::filesystem::path& base) : temp(base), scope(resolve) {}

  TempDir temp;
  FsScope scope;
  FakeHost host;
  // Whether commands come as if a person had just clicked.
  bool user_gesture = false;

  Context context(std::string label = "main");
  std::filesystem::path data_dir() const { return temp / "data"; }

  // Sends {cmd, args} as the page would and returns the answer.
  Outcome<nlohmann::json> call(const std::string& cmd, const nlohmann::json& args = nlohmann::json::object(),
                               const std::string& label = "main");
  Outcome<nlohmann::json> send(const nlohmann::json& message, const Context& context);
};

}  // namespace zeku::testing
