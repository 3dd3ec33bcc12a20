#pragma once
// The folders the page may touch through the file-system facility in this process. Empty at
// start; a folder joins only through the native picker or as a previously approved folder. Each
// allowed folder is held open: every operation works relative to that descriptor, so renaming
// or linking things around the folder's path cannot redirect it.
//
// Used on the main thread only; what `locate` hands out may travel to a worker.

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "core/folder_files.hpp"
#include "core/outcome.hpp"
#include "core/unique_fd.hpp"

namespace zeku {

// A requested path as the allowed folder it lies in and the names below it.
struct Located {
  std::shared_ptr<const UniqueFd> folder;
  std::filesystem::path relative;
  ResolveMode resolve;

  Beneath beneath() const { return {folder->get(), relative, resolve}; }
};

// Opens the folder at `canonical` for use by a scope: the path must be free of links right now.
// File work, for a worker thread.
Outcome<std::shared_ptr<const UniqueFd>> open_allowed_folder(const std::filesystem::path& canonical,
                                                             ResolveMode resolve);

class FsScope {
 public:
  explicit FsScope(ResolveMode resolve = ResolveMode::automatic) : resolve_(resolve) {}

  ResolveMode resolve_mode() const { return resolve_; }

  // `folder` must be canonical and `opened` its descriptor from open_allowed_folder; allowing a
  // folder again takes the new descriptor.
  void allow(const std::filesystem::path& folder, std::shared_ptr<const UniqueFd> opened);

  // Fails with "path is not absolute: …", "path is outside the allowed folders: …". `..` is
  // applied to the text of the path before it is matched.
  Outcome<Located> locate(std::string_view path) const;

  std::vector<std::filesystem::path> allowed() const;

 private:
  struct Folder {
    std::filesystem::path path;
    std::shared_ptr<const UniqueFd> fd;
  };
  ResolveMode resolve_;
  std::vector<Folder> folders_;
};

}  // namespace zeku
