#pragma once

#include <span>
#include <string_view>

#include "commands/command.hpp"

namespace zeku {

// Every command, sorted by name.
std::span<const CommandEntry> command_table();

const CommandEntry* find_command(std::string_view name);

}  // namespace zeku
