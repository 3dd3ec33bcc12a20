// The portable-build commands. This build keeps its data in the standard places, so it is never
// portable.

#include "commands/handlers.hpp"

namespace zeku::commands {

Outcome<json> portable_info(const Context&, const json&) { return json(nullptr); }

Outcome<json> portable_started(const Context&, const json&) { return json(nullptr); }

Outcome<json> portable_update(const Context&, const json&) { return fail("not a portable build"); }

}  // namespace zeku::commands
