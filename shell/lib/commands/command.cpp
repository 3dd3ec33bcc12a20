/*
 * Implements the shared answer state behind Responder, the typed argument readers, and helpers for
 * answering from callbacks and workers. Every Responder copy points at one State, which lets only
 * the first outcome through and rejects from its destructor if no copy answered. The readers treat
 * a missing key and a null value alike and throw CommandError for an absent or wrongly typed
 * value. answer_from_worker races a timer against the worker, and whichever answers first wins
 * because later deliveries are dropped.
 */
#include "commands/command.hpp"

#include <exception>

namespace zeku {

struct Responder::State {
  explicit State(Sink s) : sink(std::move(s)) {}
  // Copying is deleted so each command has exactly one answered flag, shared by the Responder
  // copies through shared_ptr.
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  // Runs when the last Responder copy is destroyed, so a command that drops its responder still
  // settles the page's promise.
  ~State() {
    if (!answered) deliver(fail("the command ended without an answer"));
  }

  void deliver(Outcome<json> outcome) {
    if (answered) return;
    // The flag is set before the sink runs, so a resolve made from inside the sink is ignored.
    answered = true;
    try {
      sink(std::move(outcome));
    } catch (...) {
      // The page cannot be told any more; the shell must keep running.
    }
  }

  Sink sink;
  bool answered = false;
};

Responder::Responder(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

void Responder::resolve(json value) const { state_->deliver(std::move(value)); }

void Responder::reject(std::string message) const { state_->deliver(fail(std::move(message))); }

void Responder::answer(Outcome<json> outcome) const { state_->deliver(std::move(outcome)); }

bool Responder::answered() const { return state_->answered; }

namespace {

const json* find_arg(const json& args, std::string_view key) {
  auto it = args.find(std::string(key));
  // A null value counts as absent: {recursive: null} falls back to the default, and {path: null}
  // reports a missing argument.
  return it == args.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] void wrong_type(std::string_view key, std::string_view expected) {
  throw CommandError("argument " + std::string(key) + " must be " + std::string(expected));
}

}  // namespace

const std::string& string_arg(const json& args, std::string_view key) {
  const json* value = find_arg(args, key);
  if (value == nullptr) throw CommandError("missing argument " + std::string(key));
  if (!value->is_string()) wrong_type(key, "a string");
  // The reference points into args, so it stays valid only as long as the caller's args does.
  return value->get_ref<const std::string&>();
}

const std::string& path_arg(const json& args, std::string_view key) {
  const std::string& path = string_arg(args, key);
  if (path.find('\0') != std::string::npos) throw CommandError("argument " + std::string(key) + " contains a NUL byte");
  return path;
}

std::optional<std::string> optional_string_arg(const json& args, std::string_view key) {
  const json* value = find_arg(args, key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) wrong_type(key, "a string");
  return value->get<std::string>();
}

bool bool_arg(const json& args, std::string_view key, bool fallback) {
  const json* value = find_arg(args, key);
  if (value == nullptr) return fallback;
  if (!value->is_boolean()) wrong_type(key, "a boolean");
  return value->get<bool>();
}

std::optional<double> optional_number_arg(const json& args, std::string_view key) {
  const json* value = find_arg(args, key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_number()) wrong_type(key, "a number");
  // Any JSON number, integer or floating point, is converted to double.
  return value->get<double>();
}

HostWindow& labelled_window(Host& host, const std::string& label) {
  HostWindow* window = host.find_window(label);
  if (window == nullptr) throw CommandError("no window labelled " + label);
  return *window;
}

void answer_from_worker(const Context& context, const Responder& responder, std::function<Outcome<json>()> work) {
  // The timer is set before the worker starts. If it fires first, the rejection wins and the
  // worker's outcome is dropped; otherwise the timer's reject is the one dropped. With 30000 ms
  // the text reads "30 s".
  context.host->run_later(file_work_patience_ms, [responder] {
    responder.reject("the file work did not finish within " + std::to_string(file_work_patience_ms / 1000) + " s");
  });
  run_off_main<json>(*context.host, std::move(work), [responder](Outcome<json> outcome) { responder.answer(std::move(outcome)); });
}

void guarded(const Responder& responder, const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& error) {
    responder.reject(error.what());
  } catch (...) {
    responder.reject("the command failed");
  }
}

}  // namespace zeku
