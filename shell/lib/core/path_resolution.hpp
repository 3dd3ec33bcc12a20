#pragma once
// Turning a path into the one real location it names.

#include <filesystem>

#include "core/outcome.hpp"

namespace zeku {

// realpath(3): every symbolic link resolved; the path must exist.
Outcome<std::filesystem::path> canonical_path(const std::filesystem::path& path);

}  // namespace zeku
