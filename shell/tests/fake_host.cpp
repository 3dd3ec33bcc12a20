/*
 * Implements the scripted host and the Harness. Dialogs, confirmations and the clipboard answer at
 * once from public fields the test sets, while window, path, URI and reveal requests are recorded.
 * Delayed steps wait in later_ until pass_time runs them, and worker jobs run at once unless
 * hold_workers parks them for release_workers. Harness builds a context on the app origin and
 * sends messages through dispatch, catching the one answer its Responder delivers.
 */
#include "fake_host.hpp"

#include "commands/dispatcher.hpp"

namespace zeku::testing {

// The host starts with exactly one window, labelled "main".
FakeHost::FakeHost() { windows_.emplace("main", std::make_unique<FakeWindow>()); }

std::vector<std::string> FakeHost::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, window] : windows_) labels.push_back(label);
  return labels;
}

HostWindow* FakeHost::find_window(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

// The settings are recorded even when the label is taken, but emplace then keeps the window
// already under that label.
Status FakeHost::open_window(const WindowSettings& settings) {
  opened_windows.push_back(settings);
  auto window = std::make_unique<FakeWindow>();
  window->window_title = settings.title;
  windows_.emplace(settings.label, std::move(window));
  return success();
}

// done runs before choose_path returns, so the command's continuation runs inside the call.
void FakeHost::choose_path(std::string_view, const PathRequest& request,
                           std::function<void(std::optional<std::string>)> done) {
  path_requests.push_back(request);
  done(next_choice);
}

void FakeHost::show_message(std::string_view, const MessageRequest&, std::function<void()> done) { done(); }

void FakeHost::confirm(std::string_view, const ConfirmRequest&, std::function<void(bool)> done) {
  done(confirm_answer);
}

void FakeHost::read_clipboard(std::function<void(std::optional<std::string>)> done) { done(clipboard); }

void FakeHost::write_clipboard(const std::string& text) { clipboard = text; }

Status FakeHost::open_external(const std::string& uri) {
  opened_uris.push_back(uri);
  return success();
}

void FakeHost::reveal_in_folder(const std::string& path, std::function<void(Status)> done) {
  revealed.push_back(path);
  done(success());
}

// The answer goes out first and the code is recorded after it; nothing actually exits.
void FakeHost::exit(std::string_view, int code, std::function<void()> answer) {
  answer();
  exit_code = code;
}

Status FakeHost::restart(std::string_view, std::function<void()> answer) {
  answer();
  restarted = true;
  return success();
}

// The step is only queued; the delay is recorded so tests can check it, as the file work timeout
// test does.
void FakeHost::run_later(unsigned delay_ms, std::function<void()> step) {
  delays.push_back(delay_ms);
  later_.push_back(std::move(step));
}

// With hold_workers off, work and then done run on the calling thread before this returns.
void FakeHost::run_in_worker(std::function<void()> work, std::function<void()> done) {
  if (hold_workers) {
    held_.emplace_back(std::move(work), std::move(done));
    return;
  }
  work();
  done();
}

// Moving the queue out first means a step that calls run_later adds to a fresh list, so that new
// step waits for the next pass_time instead of changing the loop.
void FakeHost::pass_time() {
  auto steps = std::move(later_);
  later_.clear();
  for (auto& step : steps) step();
}

// Jobs that a completion queues again are held for the next release_workers, for the same reason
// as in pass_time.
void FakeHost::release_workers() {
  auto jobs = std::move(held_);
  held_.clear();
  for (auto& [work, done] : jobs) {
    work();
    done();
  }
}

FakeWindow& FakeHost::window(const std::string& label) { return *windows_.at(label); }

Context Harness::context(std::string label) {
  Context context;
  context.label = std::move(label);
  context.page_uri = "zeku://app/index.html";
  context.data_dir = data_dir();
  context.scope = &scope;
  context.host = &host;
  context.user_gesture = user_gesture;
  return context;
}

Outcome<nlohmann::json> Harness::call(const std::string& cmd, const nlohmann::json& args, const std::string& label) {
  return send({{"cmd", cmd}, {"args", args}}, context(label));
}

// With this host, dispatch usually answers before it returns. When a job is held or a step is
// still waiting, no answer has come yet and send reports "no answer".
Outcome<nlohmann::json> Harness::send(const nlohmann::json& message, const Context& context) {
  std::optional<Outcome<nlohmann::json>> answer;
  dispatch(context, message, Responder([&answer](Outcome<nlohmann::json> outcome) { answer = std::move(outcome); }));
  if (!answer) return fail("no answer");
  return *std::move(answer);
}

}  // namespace zeku::testing
