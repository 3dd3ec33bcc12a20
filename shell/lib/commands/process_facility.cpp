// process.*: both answer first; the host ends or restarts the program once that answer has
// reached the page.

#include <cmath>
#include <limits>

#include "commands/handlers.hpp"

namespace zeku::commands {

void process_exit(const Context& context, const json& args, Responder responder) {
  const double code = optional_number_arg(args, "code").value_or(0);
  if (code != std::trunc(code) || code < std::numeric_limits<int>::min() || code > std::numeric_limits<int>::max()) {
    return responder.reject("argument code must be an integer");
  }
  context.host->exit(context.label, static_cast<int>(code), [responder] { responder.resolve(nullptr); });
}

void process_restart(const Context& context, const json&, Responder responder) {
  auto restarting = context.host->restart(context.label, [responder] { responder.resolve(nullptr); });
  if (!restarting) responder.reject(restarting.error());
}

}  // namespace zeku::commands
