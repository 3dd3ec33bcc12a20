#pragma once
// Hands addresses and files to the system's own programs.

#include <functional>
#include <string>

#include "core/outcome.hpp"

namespace zeku::gtk {

Status open_with_system(const std::string& uri);

// Asks the file manager to show the item selected; where none answers on the session bus, opens
// the folder that holds it.
void reveal_in_file_manager(const std::string& path, std::function<void(Status)> done);

}  // namespace zeku::gtk
