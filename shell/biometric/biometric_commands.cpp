// Biometric unlock. Linux offers no biometric store to this program: the facility reports itself
// unavailable, keeps nothing, and only prunes leftovers in biometric.json. Save and open run on a
// worker, where a real store's blocking prompt would run.

#include "commands/handlers.hpp"
#include "biometric/biometric_store.hpp"
#include "core/data_dirs.hpp"

namespace zeku::commands {

namespace {

json biometric_result(std::string value) { return {{"ok", false}, {"value", std::move(value)}}; }

// A failed worker answers {ok: false, value: "error"} rather than rejecting.
void result_from_worker(const Context& context, const Responder& responder, std::function<Outcome<json>()> work) {
  run_off_main<json>(*context.host, std::move(work), [responder](Outcome<json> outcome) {
    responder.resolve(outcome ? outcome.value() : biometric_result("error"));
  });
}

}  // namespace

Outcome<json> biometric_state(const Context&, const json&) {
  return json{{"available", false}, {"slots", json::array()}};
}

void biometric_save(const Context& context, const json& args, Responder responder) {
  for (const char* key : {"slot", "secret", "reason", "cancel"}) (void)string_arg(args, key);
  result_from_worker(context, responder, [] { return Outcome<json>(biometric_result("none")); });
}

void biometric_open(const Context& context, const json& args, Responder responder) {
  std::string slot = string_arg(args, "slot");
  result_from_worker(context, responder, [file = context.data_dir / biometric_file, slot]() -> Outcome<json> {
    auto value = open_biometric_slot(file, slot);
    if (!value) return value.failure();
    return biometric_result(value.value());
  });
}

void biometric_forget(const Context& context, const json& args, Responder responder) {
  answer_from_worker(context, responder,
                     [file = context.data_dir / biometric_file, slot = string_arg(args, "slot")]() -> Outcome<json> {
                       auto forgotten = forget_biometric_slot(file, slot);
                       if (!forgotten) return forgotten.failure();
                       return json(nullptr);
                     });
}

}  // namespace zeku::commands
