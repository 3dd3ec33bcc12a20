#pragma once
// Saving a file so that a crash at any moment leaves either the old or the new contents: a
// temporary file of a name no other writer can pick, synced, renamed over the target, and the
// folder synced so the rename itself survives.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/open_beneath.hpp"

namespace zeku {

using SysStatus = SysResult<std::monostate>;

// `dir` is an open folder and `name` a plain name in it. The file gets `mode` when given, else an
// existing file keeps its permission bits; a link at `name` is replaced as a name, never written
// through; a folder stays (EISDIR).
SysStatus replace_in_folder(int dir, const std::string& name, std::string_view contents,
                            std::optional<mode_t> mode = std::nullopt);

// Temporary files of replace_in_folder begin with this.
inline constexpr std::string_view temporary_prefix = ".zeku-save-";

// A fresh random name beginning with temporary_prefix.
std::string temporary_name();

}  // namespace zeku
