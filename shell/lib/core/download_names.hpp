#pragma once
// The names downloads are saved under. The page suggests a name; the shell keeps only a plain
// file name from it and never writes over a file that is already there.

#include <filesystem>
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

// Whether the page may have the shell write a file of this name into the downloads folder: a
// plain name (no "/", no leading dot, nothing a download would rename) of a backup file, so that
// nothing else (a .desktop file, say) can be dropped there.
bool is_backup_download_name(std::string_view name);

// The downloads folder `folder`, created when missing (the last step may be a link of the person's
// own making) and opened for the *at calls.
SysResult<UniqueFd> open_download_folder(const std::filesystem::path& folder);

// Writes `contents` as a new file in the open folder `downloads`: a temporary file created there
// without following any link, synced, then moved to `wanted` or the next free numbered name as
// place_download does. Answers the name used; on failure nothing of it stays.
SysResult<std::string> save_new_download(int downloads, std::string_view wanted, std::string_view contents);

}  // namespace zeku
