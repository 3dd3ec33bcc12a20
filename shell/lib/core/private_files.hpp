#pragma once
// The shell's own data folder and the files it keeps there (the approved folders, biometric
// slots) are the person's alone: the folder is 0700 and each file 0600, also when an earlier
// version made them readable by others.

#include <filesystem>
#include <initializer_list>
#include <string_view>

#include "core/outcome.hpp"
#include "core/unique_fd.hpp"

namespace zeku {

// `folder`, created with its missing parents when absent, narrowed to 0700 and opened. A link in
// its place is refused rather than narrowed.
Outcome<UniqueFd> open_private_folder(const std::filesystem::path& folder);

// Replaces `file` durably (see durable_write.hpp) as a 0600 file in a private folder.
Status replace_private_file(const std::filesystem::path& file, std::string_view contents);

// For start-up: makes `folder` private and narrows those of `names` that exist in it to 0600.
Status secure_private_folder(const std::filesystem::path& folder, std::initializer_list<const char*> names);

}  // namespace zeku
