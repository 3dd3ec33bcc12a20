#pragma once
// The file operations the page may ask for, each done relative to an allowed folder's open
// descriptor (see open_beneath.hpp): nothing outside it is ever opened, written or removed, and
// a link is treated as a name, never followed. Errors are errno values.

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/durable_write.hpp"
#include "core/open_beneath.hpp"

namespace zeku {

struct FolderEntry {
  std::string name;  // always UTF-8
  bool is_directory;
  bool is_file;
  bool is_symlink;
};

// A name that is not UTF-8 cannot travel to the page and back unchanged, and any way of writing
// it as UTF-8 could also be the name of another file: such names are left out and counted.
struct FolderListing {
  std::vector<FolderEntry> entries;
  std::size_t skipped = 0;
};

// `relative` as for open_beneath; empty is the allowed folder itself.
struct Beneath {
  int folder;
  std::filesystem::path relative;
  ResolveMode resolve;
};

SysResult<FolderListing> list_folder(const Beneath& where);
// The error of reading a FIFO, a device or a socket: only regular files are read.
inline constexpr int not_a_regular_file = EINVAL;

SysResult<std::string> read_whole_file(const Beneath& where);
// Durable and atomic; refuses to write through a link (ELOOP).
SysStatus write_whole_file(const Beneath& where, std::string_view contents);
// Removes the name itself: a link goes, its target stays. `recursive` empties folders first,
// again without following any link inside.
SysStatus remove_entry(const Beneath& where, bool recursive);
SysStatus make_folder(const Beneath& where, bool recursive);
// Whether the name exists (a link counts, followed or not).
SysResult<bool> entry_exists(const Beneath& where);

}  // namespace zeku
