#pragma once
// The folders the page may touch through the file-system facility in this process. Empty at
// start; a folder joins only through the native picker or as a previously approved folder.

#include <filesystem>
#include <string_view>
#include <vector>

#include "core/outcome.hpp"

namespace zeku {

class FsScope {
 public:
  // `folder` must already be canonical; everything below it becomes reachable.
  void allow(const std::filesystem::path& folder);

  bool contains(const std::filesystem::path& resolved) const;

  // The resolved location of `path` when it lies inside an allowed folder.
  Outcome<std::filesystem::path> resolve(std::string_view path) const;

  const std::vector<std::filesystem::path>& allowed() const { return allowed_; }

 private:
  std::vector<std::filesystem::path> allowed_;
};

}  // namespace zeku
