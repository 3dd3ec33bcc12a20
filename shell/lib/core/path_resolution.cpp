#include "core/path_resolution.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/file_io.hpp"

namespace zeku {

namespace fs = std::filesystem;

Outcome<fs::path> canonical_path(const fs::path& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return fail(system_message(errno));
  return fs::path(resolved.get());
}

Outcome<fs::path> resolve_path(const fs::path& path) {
  std::vector<fs::path> components;
  for (const fs::path& part : path.relative_path()) {
    if (!part.empty()) components.push_back(part);
  }

  // lstat, not stat: a dangling link must count as existing, or writing "through" it would
  // create its target wherever it points.
  fs::path existing = path.root_path();
  std::size_t missing_from = 0;
  for (; missing_from < components.size(); ++missing_from) {
    const fs::path candidate = existing / components[missing_from];
    struct stat info;
    if (::lstat(candidate.c_str(), &info) != 0) {
      if (errno == ENOENT) break;
      return fail(system_message(errno));
    }
    existing = candidate;
  }

  auto resolved = canonical_path(existing);
  if (!resolved) return resolved;
  fs::path result = std::move(resolved).value();
  for (std::size_t i = missing_from; i < components.size(); ++i) {
    if (components[i] == ".") continue;
    if (components[i] == "..") {
      result = result.parent_path();
      continue;
    }
    result /= components[i];
  }
  return result;
}

}  // namespace zeku
