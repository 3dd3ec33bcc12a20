// app.*: the application's identity.

#include "commands/handlers.hpp"
#include "core/identity.hpp"

namespace zeku::commands {

// Each app.* command ignores its arguments and answers a constant from identity as a JSON string.
Outcome<json> app_version(const Context&, const json&) { return json(identity::version); }

Outcome<json> app_identifier(const Context&, const json&) { return json(identity::identifier); }

Outcome<json> app_name(const Context&, const json&) { return json(identity::product_name); }

}  // namespace zeku::commands
