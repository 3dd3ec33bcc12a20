#pragma once
// The pieces every command works with: who sent it, how to answer, how to read its arguments.

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "commands/host.hpp"
#include "core/fs_scope.hpp"
#include "core/outcome.hpp"

namespace zeku {

using nlohmann::json;

// The sender of one command and the services that outlive it.
struct Context {
  std::string label;               // the sending window
  std::string page_uri;            // the sending page's current address
  bool from_window_view = true;    // sent by a window's own web view
  // Sent while the page had a person's click or key press fresh (the engine's transient user
  // activation), as the bridge saw it when the page asked.
  bool user_gesture = false;
  std::filesystem::path data_dir;  // the shell's data folder
  std::filesystem::path downloads_dir;  // the person's downloads folder
  FsScope* scope = nullptr;
  Host* host = nullptr;
};

// Answers one command exactly once. Copies share the answer; if the last copy goes away
// unanswered, the page still gets an error instead of a promise that never settles.
class Responder {
 public:
  using Sink = std::function<void(Outcome<json>)>;

  explicit Responder(Sink sink);

  void resolve(json value) const;
  void reject(std::string message) const;
  void answer(Outcome<json> outcome) const;
  bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Thrown by the argument readers; the dispatcher turns it into the command's error text.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

const std::string& string_arg(const json& args, std::string_view key);
// A string argument naming a file: a NUL byte inside would cut it short, so it is refused.
const std::string& path_arg(const json& args, std::string_view key);
std::optional<std::string> optional_string_arg(const json& args, std::string_view key);
bool bool_arg(const json& args, std::string_view key, bool fallback);
std::optional<double> optional_number_arg(const json& args, std::string_view key);

// The window labelled `label`; throws CommandError "no window labelled …" when there is none.
HostWindow& labelled_window(Host& host, const std::string& label);

// Runs `step`, turning anything it throws into a rejection: for code running in callbacks after
// the dispatcher has returned.
void guarded(const Responder& responder, const std::function<void()>& step);

// Runs `work` on a worker thread and `done` with its outcome on the main loop; what `work` throws
// becomes a failure with its text.
template <class T>
void run_off_main(Host& host, std::function<Outcome<T>()> work, std::function<void(Outcome<T>)> done) {
  auto result = std::make_shared<std::optional<Outcome<T>>>();
  host.run_in_worker(
      [work = std::move(work), result] {
        try {
          result->emplace(work());
        } catch (const std::exception& error) {
          result->emplace(fail(error.what()));
        } catch (...) {
          result->emplace(fail("the worker failed"));
        }
      },
      [done = std::move(done), result] {
        done(result->has_value() ? std::move(**result) : Outcome<T>(fail("the worker gave no result")));
      });
}

// How long the page waits for file work before it is told it failed.
inline constexpr unsigned file_work_patience_ms = 30000;

// File work for a command: runs on a worker, and the page is answered from the main loop. A
// worker still stuck after file_work_patience_ms (a hung mount, say) leaves the page an error,
// and its late result is dropped.
void answer_from_worker(const Context& context, const Responder& responder, std::function<Outcome<json>()> work);

using SyncCommand = Outcome<json> (*)(const Context& context, const json& args);
using AsyncCommand = void (*)(const Context& context, const json& args, Responder responder);

struct CommandEntry {
  std::string_view name;
  std::variant<SyncCommand, AsyncCommand> run;
};

}  // namespace zeku
