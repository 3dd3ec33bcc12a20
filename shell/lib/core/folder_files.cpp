/*
 * Carries out the page's file operations relative to an open allowed folder. Each public call
 * first opens the target or its parent through open_beneath or open_parent_beneath with the given
 * resolve mode, then works on the name with *at calls. Listing goes through names_in and type_of.
 * Recursive removal walks the tree with remove_tree and empty_folder, which call each other and
 * open each folder without following a link.
 */
#include "core/folder_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "core/file_io.hpp"
#include "core/utf8.hpp"

namespace zeku {

namespace fs = std::filesystem;

namespace {

SysStatus done() { return std::monostate{}; }
SysStatus failed(int code) { return sys_error<std::monostate>(code); }

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// Names in an open folder, without "." and "..". `fd` is consumed.
SysResult<std::vector<std::pair<std::string, unsigned char>>> names_in(UniqueFd fd) {
  // On success the DIR owns the descriptor, so release keeps UniqueFd from closing it a second
  // time; on failure UniqueFd still closes it.
  DirPtr dir(::fdopendir(fd.get()));
  if (!dir) return sys_error<std::vector<std::pair<std::string, unsigned char>>>(errno);
  fd.release();
  std::vector<std::pair<std::string, unsigned char>> names;
  // readdir returns null both at the end and on error, so errno is cleared before each call and
  // checked after the loop.
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(std::string(name), entry->d_type);
    errno = 0;
  }
  if (errno != 0) return sys_error<std::vector<std::pair<std::string, unsigned char>>>(errno);
  return names;
}

unsigned char type_of(int folder, const std::string& name, unsigned char reported) {
  // Some file systems report DT_UNKNOWN; fstatat without following links then decides, and
  // anything other than a folder, file or link stays DT_UNKNOWN.
  if (reported != DT_UNKNOWN) return reported;
  struct stat info;
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
  if (S_ISDIR(info.st_mode)) return DT_DIR;
  if (S_ISREG(info.st_mode)) return DT_REG;
  if (S_ISLNK(info.st_mode)) return DT_LNK;
  return DT_UNKNOWN;
}

SysStatus remove_tree(int parent, const std::string& name);

SysStatus empty_folder(int folder) {
  // names_in consumes the descriptor it is given, so "." is opened anew and `folder` stays open
  // for the removals.
  UniqueFd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing.valid()) return failed(errno);
  auto names = names_in(std::move(listing));
  if (!names) return failed(names.error());
  for (const auto& [name, type] : names.value()) {
    // ENOENT is passed over: an entry gone since the listing needs no removing.
    if (auto removed = remove_tree(folder, name); !removed && removed.error() != ENOENT) return removed;
  }
  return done();
}

SysStatus remove_tree(int parent, const std::string& name) {
  struct stat info;
  if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return failed(errno);
  if (S_ISDIR(info.st_mode)) {
    // O_NOFOLLOW: if the folder was swapped for a link since the fstatat, this fails.
    UniqueFd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // A name that is no longer a folder is reported as ELOOP, as a link would be.
    if (!folder.valid()) return failed(errno == ENOTDIR ? ELOOP : errno);
    if (auto emptied = empty_folder(folder.get()); !emptied) return emptied;
    if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) return failed(errno);
    return done();
  }
  if (::unlinkat(parent, name.c_str(), 0) != 0) return failed(errno);
  return done();
}

}  // namespace

SysResult<FolderListing> list_folder(const Beneath& where) {
  auto fd = open_beneath(where.folder, where.relative, O_RDONLY | O_DIRECTORY, 0, where.resolve);
  if (!fd) return sys_error<FolderListing>(fd.error());
  // names_in consumes the listing descriptor, so this duplicate stays open for the fstatat calls
  // in type_of.
  UniqueFd probe(::dup(fd.value().get()));
  if (!probe.valid()) return sys_error<FolderListing>(errno);
  auto names = names_in(std::move(fd.value()));
  if (!names) return sys_error<FolderListing>(names.error());
  FolderListing listing;
  for (const auto& [name, reported] : names.value()) {
    if (!is_valid_utf8(name)) {
      ++listing.skipped;
      continue;
    }
    const unsigned char type = type_of(probe.get(), name, reported);
    listing.entries.push_back({name, type == DT_DIR, type == DT_REG, type == DT_LNK});
  }
  return listing;
}

SysResult<std::string> read_whole_file(const Beneath& where) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, holding a worker
  // for as long as none comes. What is not a regular file is then refused before any read.
  auto fd = open_beneath(where.folder, where.relative, O_RDONLY | O_NONBLOCK, 0, where.resolve);
  // ENXIO: a socket, or a device without its driver.
  if (!fd) return sys_error<std::string>(fd.error() == ENXIO ? not_a_regular_file : fd.error());
  struct stat info;
  if (::fstat(fd.value().get(), &info) != 0) return sys_error<std::string>(errno);
  // A folder opens without complaint here, so EISDIR comes from the fstat; FIFOs, devices and
  // sockets get not_a_regular_file.
  if (S_ISDIR(info.st_mode)) return sys_error<std::string>(EISDIR);
  if (!S_ISREG(info.st_mode)) return sys_error<std::string>(not_a_regular_file);
  return read_to_end(fd.value().get());
}

SysStatus write_whole_file(const Beneath& where, std::string_view contents) {
  auto at = open_parent_beneath(where.folder, where.relative, where.resolve);
  if (!at) return failed(at.error());
  const ParentAndName& target = at.value();
  // An empty name means the path named the allowed folder itself.
  if (target.name.empty()) return failed(EISDIR);
  struct stat info;
  // Only an existing link or folder is refused; a missing name or a regular file goes on to the
  // atomic replace.
  if (::fstatat(target.parent.get(), target.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(info.st_mode)) return failed(ELOOP);
    if (S_ISDIR(info.st_mode)) return failed(EISDIR);
  }
  return replace_in_folder(target.parent.get(), target.name, contents);
}

SysStatus remove_entry(const Beneath& where, bool recursive) {
  auto at = open_parent_beneath(where.folder, where.relative, where.resolve);
  if (!at) return failed(at.error());
  const ParentAndName& target = at.value();
  // The allowed folder itself is not the page's to remove.
  if (target.name.empty()) return failed(EPERM);
  if (recursive) return remove_tree(target.parent.get(), target.name);
  // Without recursion the name is first unlinked as a file or link; on EISDIR it is removed as a
  // folder, which succeeds only when that folder is empty.
  if (::unlinkat(target.parent.get(), target.name.c_str(), 0) == 0) return done();
  if (errno != EISDIR) return failed(errno);
  if (::unlinkat(target.parent.get(), target.name.c_str(), AT_REMOVEDIR) != 0) return failed(errno);
  return done();
}

SysStatus make_folder(const Beneath& where, bool recursive) {
  if (!recursive) {
    auto at = open_parent_beneath(where.folder, where.relative, where.resolve);
    if (!at) return failed(at.error());
    if (at.value().name.empty()) return failed(EEXIST);
    if (::mkdirat(at.value().parent.get(), at.value().name.c_str(), 0777) != 0) return failed(errno);
    return done();
  }
  UniqueFd held;
  int at = where.folder;
  for (const fs::path& part : where.relative) {
    // Each piece is created when missing, with EEXIST accepted, and then opened from the previous
    // piece's descriptor. For a/b, b is made inside the folder opened as a; held keeps the latest
    // descriptor open while `at` points at it.
    if (::mkdirat(at, part.c_str(), 0777) != 0 && errno != EEXIST) return failed(errno);
    auto next = open_beneath(at, part, O_RDONLY | O_DIRECTORY, 0, where.resolve);
    if (!next) return failed(next.error());
    held = std::move(next.value());
    at = held.get();
  }
  return done();
}

SysResult<bool> entry_exists(const Beneath& where) {
  auto at = open_parent_beneath(where.folder, where.relative, where.resolve);
  if (!at) {
    // A missing parent, or a parent piece that is a file, means the entry does not exist.
    if (at.error() == ENOENT || at.error() == ENOTDIR) return false;
    return sys_error<bool>(at.error());
  }
  if (at.value().name.empty()) return true;
  struct stat info;
  // AT_SYMLINK_NOFOLLOW makes a dangling link count as existing.
  if (::fstatat(at.value().parent.get(), at.value().name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return true;
  if (errno == ENOENT) return false;
  return sys_error<bool>(errno);
}

}  // namespace zeku
