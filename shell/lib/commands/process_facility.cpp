// process.*: both answer first; the host ends or restarts the program after the reply is out.

#include <cmath>
#include <limits>

#include "commands/handlers.hpp"

namespace zeku::commands {

Outcome<json> process_exit(const Context& context, const json& args) {
  const double code = optional_number_arg(args, "code").value_or(0);
  if (code != std::trunc(code) || code < std::numeric_limits<int>::min() || code > std::numeric_limits<int>::max()) {
    return fail("argument code must be an integer");
  }
  context.host->exit(static_cast<int>(code));
  return json(nullptr);
}

Outcome<json> process_restart(const Context& context, const json&) {
  auto restarting = context.host->restart();
  if (!restarting) return restarting.failure();
  return json(nullptr);
}

}  // namespace zeku::commands
