/*
 * Keeps the allowed folders, each with a shared open descriptor, and maps an absolute path text to
 * the innermost allowed folder holding it plus the names below. open_allowed_folder opens a folder
 * from "/" through open_beneath, and the result is passed to allow. locate then hands out a
 * Located that shares that descriptor.
 */
#include "core/fs_scope.hpp"

#include <fcntl.h>

#include <algorithm>
#include <string>

#include "core/file_io.hpp"

namespace zeku {

namespace fs = std::filesystem;

namespace {

// The names of `path` below `folder`, or nothing when it is not below (or at) it.
std::optional<fs::path> names_below(const fs::path& path, const fs::path& folder) {
  // Walks both paths piece by piece, and each piece of the folder must match in turn. For /a/b
  // below /a the result is b; for /a itself it is empty.
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *f) return std::nullopt;
  }
  fs::path relative;
  for (; p != path.end(); ++p) {
    // Empty pieces and "." are dropped from the result.
    if (!p->empty() && *p != ".") relative /= *p;
  }
  return relative;
}

}  // namespace

Outcome<std::shared_ptr<const UniqueFd>> open_allowed_folder(const fs::path& canonical, ResolveMode resolve) {
  UniqueFd root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root.valid()) return fail(system_message(errno));
  auto opened = open_beneath(root.get(), canonical.relative_path(), O_RDONLY | O_DIRECTORY, 0, resolve);
  if (!opened) return fail(system_message(opened.error()));
  return std::make_shared<const UniqueFd>(std::move(opened.value()));
}

void FsScope::allow(const fs::path& folder, std::shared_ptr<const UniqueFd> opened) {
  // Folders are matched by path text, so a folder allowed twice keeps one entry.
  auto it = std::find_if(folders_.begin(), folders_.end(), [&](const Folder& f) { return f.path == folder; });
  if (it == folders_.end()) {
    folders_.push_back({folder, std::move(opened)});
  } else {
    it->fd = std::move(opened);
  }
}

Outcome<Located> FsScope::locate(std::string_view path) const {
  const std::string text(path);
  if (text.find('\0') != std::string::npos) return fail("path contains a NUL byte");
  if (text.empty() || text.front() != '/') return fail("path is not absolute: " + text);
  // lexically_normal applies .. to the text, so /a/b/../c is matched as /a/c.
  const fs::path normal = fs::path(text).lexically_normal();

  const Folder* best = nullptr;
  std::optional<fs::path> best_relative;
  for (const Folder& folder : folders_) {
    auto relative = names_below(normal, folder.path);
    if (!relative) continue;
    // The innermost allowed folder holds the shortest way down.
    if (best == nullptr || folder.path.native().size() > best->path.native().size()) {
      best = &folder;
      best_relative = std::move(relative);
    }
  }
  if (best == nullptr) return fail("path is outside the allowed folders: " + text);
  return Located{best->fd, std::move(*best_relative), resolve_};
}

std::vector<fs::path> FsScope::allowed() const {
  std::vector<fs::path> paths;
  for (const Folder& folder : folders_) paths.push_back(folder.path);
  return paths;
}

}  // namespace zeku
