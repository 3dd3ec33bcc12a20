#pragma once
// backup-folders.json: the folders a person chose in the native picker, remembered across runs.
// A JSON array of canonical absolute paths, sorted, without duplicates.

#include <filesystem>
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

// A folder chosen in the picker: resolved, approved and allowed for this process.
Outcome<std::string> approve_chosen_folder(const std::filesystem::path& file, FsScope& scope,
                                           const std::filesystem::path& chosen);

// A folder approved earlier (possibly named through a link) is allowed again for this process.
Status allow_approved_folder(const std::filesystem::path& file, FsScope& scope, const std::filesystem::path& path);

}  // namespace zeku
