#pragma once
// Whole-file reads and replacements that report the system's own error text.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/outcome.hpp"

namespace zeku {

// The system's message for an errno value, e.g. "No such file or directory".
std::string system_message(int error_number);

Outcome<std::string> read_file(const std::filesystem::path& file);

// As read_file, but a missing file is an empty optional rather than an error.
Outcome<std::optional<std::string>> read_file_if_present(const std::filesystem::path& file);

// Writes through a temporary file and a rename, so readers never see half a file.
// Creates the parent directory (mode 0777 before the umask) when it is missing.
Status replace_file(const std::filesystem::path& file, std::string_view contents);

// Plain create-or-truncate write of `file`, which must be a resolved path.
Status write_file(const std::filesystem::path& file, std::string_view contents);

bool is_valid_utf8(std::string_view text);

}  // namespace zeku
