#pragma once
// backup-folders.json: the folders a person chose in the native picker, remembered across runs.
// A JSON array of canonical absolute paths, sorted, without duplicates.
//
// These are file work, for a worker thread; the caller hands the opened folder to its FsScope on
// the main thread.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/fs_scope.hpp"
#include "core/outcome.hpp"

namespace zeku {

inline constexpr std::string_view not_approved_message = "folder was not approved by the native picker";

// A missing file is an empty list; any other read error or content fails with its text.
Outcome<std::vector<std::string>> load_approved_folders(const std::filesystem::path& file);

// Adds `canonical` and rewrites the whole file. Nothing is written when the file cannot be read.
Status approve_folder(const std::filesystem::path& file, const std::string& canonical);

struct OpenedFolder {
  std::filesystem::path canonical;
  std::shared_ptr<const UniqueFd> fd;
};

// A folder chosen in the picker: resolved, approved and opened.
Outcome<OpenedFolder> approve_chosen_folder(const std::filesystem::path& file, const std::filesystem::path& chosen,
                                            ResolveMode resolve);

// A folder approved earlier (possibly named through a link), opened again.
Outcome<OpenedFolder> open_approved_folder(const std::filesystem::path& file, const std::filesystem::path& path,
                                           ResolveMode resolve);

}  // namespace zeku
