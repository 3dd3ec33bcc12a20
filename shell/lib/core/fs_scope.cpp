#include "core/fs_scope.hpp"

#include <algorithm>
#include <string>

#include "core/path_resolution.hpp"

namespace zeku {

namespace fs = std::filesystem;

namespace {

bool is_within(const fs::path& path, const fs::path& folder) {
  const std::string& p = path.native();
  const std::string& f = folder.native();
  if (f == "/") return true;
  return p.size() >= f.size() && p.compare(0, f.size(), f) == 0 && (p.size() == f.size() || p[f.size()] == '/');
}

}  // namespace

void FsScope::allow(const fs::path& folder) {
  if (std::find(allowed_.begin(), allowed_.end(), folder) == allowed_.end()) allowed_.push_back(folder);
}

bool FsScope::contains(const fs::path& resolved) const {
  return std::any_of(allowed_.begin(), allowed_.end(),
                     [&](const fs::path& folder) { return is_within(resolved, folder); });
}

Outcome<fs::path> FsScope::resolve(std::string_view path) const {
  const fs::path requested(path);
  if (path.empty() || !requested.is_absolute()) return fail("path is not absolute: " + std::string(path));
  auto resolved = resolve_path(requested);
  if (!resolved) return resolved;
  if (!contains(*resolved)) return fail("path is outside the allowed folders: " + std::string(path));
  return resolved;
}

}  // namespace zeku
