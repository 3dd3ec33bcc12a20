#pragma once
// The names downloads are saved under. The page suggests a name; the shell keeps only a plain
// file name from it and never writes over a file that is already there.

#include <functional>
#include <string>
#include <string_view>

namespace zeku {

// The last path piece of `suggested`, without control characters or leading dots and spaces
// (no hidden files, no "..") and at most 255 bytes with its extension kept; "download" when
// nothing is left.
std::string safe_download_name(std::string_view suggested);

// `name` when it is free, else the first free "stem (1).ext", "stem (2).ext"…
std::string unique_download_name(std::string_view name, const std::function<bool(const std::string&)>& taken);

}  // namespace zeku
