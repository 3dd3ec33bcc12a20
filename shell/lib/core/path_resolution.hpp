#pragma once
// Turning a path into the one real location it names.

#include <filesystem>

#include "core/outcome.hpp"

namespace zeku {

// realpath(3): every symbolic link resolved; the path must exist.
Outcome<std::filesystem::path> canonical_path(const std::filesystem::path& path);

// For paths that may not exist yet: the nearest existing ancestor is resolved canonically and the
// missing rest is appended with `.` and `..` applied, so nothing after the ancestor can be a link.
// `path` must be absolute.
Outcome<std::filesystem::path> resolve_path(const std::filesystem::path& path);

}  // namespace zeku
