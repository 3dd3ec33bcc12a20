#pragma once
// What the page in a window may call of the shell's facilities. The application's own commands
// (names without a dot) are not part of it.

#include <span>
#include <string_view>

namespace zeku {

// "fs" for "fs.read_dir": the namespaces of the shell's facilities.
bool is_facility_namespace(std::string_view name_space);

// Whether the capability covering `window_label` grants `command`; labels no capability covers
// are granted nothing.
bool capability_grants(std::string_view window_label, std::string_view command);

// Every facility command the capability grants, for consistency checks.
std::span<const std::string_view> granted_facility_commands();

}  // namespace zeku
