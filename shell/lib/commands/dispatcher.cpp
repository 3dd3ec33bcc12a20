/*
 * Validates each posted command and routes it to its table entry. The checks run in a fixed order:
 * page origin, message shape, cmd type, args type, window capability for dotted facility names,
 * then lookup. The first check that fails rejects and returns. A sync handler's outcome goes
 * straight to the responder; an async handler receives the responder and answers later.
 */
#include "commands/dispatcher.hpp"

#include <exception>

#include "commands/command_table.hpp"
#include "core/app_origin.hpp"
#include "core/capability.hpp"
#include "core/identity.hpp"

namespace zeku {

namespace {

struct Overloaded {
  const Context& context;
  const json& args;
  const Responder& responder;
  void operator()(SyncCommand run) const { responder.answer(run(context, args)); }
  void operator()(AsyncCommand run) const { run(context, args, responder); }
};

}  // namespace

void dispatch(const Context& context, const json& message, Responder responder) {
  if (!is_app_origin(context.page_uri)) {
    responder.reject("commands are accepted only from pages of " + std::string(identity::app_origin));
    return;
  }
  if (!message.is_object()) {
    responder.reject("malformed command message: expected an object {cmd, args}");
    return;
  }
  const auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) {
    responder.reject("malformed command message: cmd must be a string");
    return;
  }
  // A page that passes `args: undefined` posts no args at all; that is the same as {}.
  static const json kNoArgs = json::object();
  const auto args = message.find("args");
  if (args != message.end() && !args->is_object()) {
    responder.reject("malformed command message: args must be an object");
    return;
  }

  const std::string& name = cmd->get_ref<const std::string&>();
  const auto dot = name.find('.');
  // Only a name whose text before the first dot is a facility namespace needs a grant, so undotted
  // commands such as biometric_open skip this check; because it comes before lookup, an ungranted
  // name can be refused before it is found unknown.
  if (dot != std::string::npos && is_facility_namespace(std::string_view(name).substr(0, dot)) &&
      !capability_grants(context.label, name)) {
    responder.reject("command " + name + " is not allowed in window " + context.label);
    return;
  }
  const CommandEntry* command = find_command(name);
  if (command == nullptr) {
    responder.reject("unknown command: " + name);
    return;
  }

  try {
    // kNoArgs is static, so the reference handed to the handler refers to a lasting object;
    // argument-reader throws from either kind of handler end here as rejections.
    std::visit(Overloaded{context, args == message.end() ? kNoArgs : *args, responder}, command->run);
  } catch (const std::exception& error) {
    responder.reject(error.what());
  } catch (...) {
    responder.reject("command " + name + " failed");
  }
}

}  // namespace zeku
