#pragma once
// Whole-file reads and durable replacements that report the system's own error text.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/open_beneath.hpp"
#include "core/outcome.hpp"

namespace zeku {

// The system's message for an errno value, e.g. "No such file or directory".
std::string system_message(int error_number);

Outcome<std::string> read_file(const std::filesystem::path& file);

// As read_file, but a missing file is an empty optional rather than an error.
Outcome<std::optional<std::string>> read_file_if_present(const std::filesystem::path& file);

// Everything `fd` still has to give.
SysResult<std::string> read_to_end(int fd);

}  // namespace zeku
