#include "core/path_resolution.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "core/file_io.hpp"

namespace zeku {

namespace fs = std::filesystem;

// The unique_ptr frees the buffer realpath allocates. On failure, for example a missing path, the
// text for realpath's errno is returned.
Outcome<fs::path> canonical_path(const fs::path& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return fail(system_message(errno));
  return fs::path(resolved.get());
}

}  // namespace zeku
