#pragma once
// The names downloads are saved under. The page suggests a name; the shell keeps only a plain
// file name from it and never writes over a file that is already there.

#include <string>
#include <string_view>

#include "core/open_beneath.hpp"

namespace zeku {

// The last path piece of `suggested`, without control characters or leading dots and spaces
// (no hidden files, no "..") and at most 255 bytes with its extension kept; "download" when
// nothing is left.
std::string safe_download_name(std::string_view suggested);

// `name` for copy 0, else "stem (copy).ext".
std::string numbered_download_name(std::string_view name, int copy);

// Moves the finished download `staged` (a plain name in the open folder `staging`) into the open
// folder `downloads` under `wanted`, or the first numbered name after it that is free. A name
// that is taken in any way, by a link too, is never replaced or written through: the file is
// created there only where nothing is. Answers the name used.
SysResult<std::string> place_download(int staging, const std::string& staged, int downloads, std::string_view wanted);

}  // namespace zeku
