#pragma once
// The single entry point of the command channel: checks who is asking and what, runs the command
// and answers exactly once. Nothing a page sends can make it throw.

#include "commands/command.hpp"

namespace zeku {

// `message` is what the page posted: {cmd: string, args: object}.
void dispatch(const Context& context, const json& message, Responder responder);

}  // namespace zeku
