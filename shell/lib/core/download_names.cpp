#include "core/download_names.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/durable_write.hpp"

namespace zeku {

namespace {

constexpr std::size_t kMaxNameBytes = 255;
// A longer "extension" is treated as part of the name, so a numbered copy always fits.
constexpr std::size_t kMaxExtensionBytes = 32;

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where the extension starts: the last dot that is not the first character.
std::size_t extension_start(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot > kMaxExtensionBytes) return name.size();
  return dot;
}

// Cuts the stem so the whole name fits, never in the middle of a UTF-8 sequence. `tail` is
// short by construction.
std::string fit(std::string_view stem, const std::string& tail) {
  if (stem.size() + tail.size() <= kMaxNameBytes) return std::string(stem) + tail;
  std::size_t keep = kMaxNameBytes - tail.size();
  while (keep > 0 && is_continuation(stem[keep])) --keep;
  return std::string(stem.substr(0, keep)) + tail;
}

// Past this many numbered copies of one name the folder is not one people use by hand.
constexpr int kMaxCopies = 10000;

// RENAME_NOREPLACE: fails with EEXIST when anything, a link included, holds the new name.
int rename_no_replace(int from_dir, const std::string& from, int to_dir, const std::string& to) {
  constexpr unsigned kNoReplace = 1u << 0;
  return static_cast<int>(::syscall(SYS_renameat2, from_dir, from.c_str(), to_dir, to.c_str(), kNoReplace));
}

int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

// 0 or the errno; EEXIST when `name` is taken. O_EXCL with O_CREAT never follows a link at `name`.
int copy_to_new_file(int from_dir, const std::string& from, int to_dir, const std::string& name) {
  UniqueFd source(::openat(from_dir, from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!source.valid()) return errno;
  UniqueFd target(::openat(to_dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!target.valid()) return errno;
  char buffer[65536];
  int error = 0;
  for (;;) {
    const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error = got < 0 ? errno : 0;
      break;
    }
    if ((error = write_all(target.get(), buffer, static_cast<std::size_t>(got))) != 0) break;
  }
  if (error == 0 && ::fsync(target.get()) != 0) error = errno;
  if (error == 0 && target.close() != 0) error = errno;
  // A half copy is ours and goes; the name is then free again.
  if (error != 0) ::unlinkat(to_dir, name.c_str(), 0);
  return error;
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  const auto slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (char c : suggested) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) name += c;
  }
  const auto first = name.find_first_not_of(". ");
  name = first == std::string::npos ? std::string() : name.substr(first);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) return "download";
  const std::size_t ext = extension_start(name);
  return fit(std::string_view(name).substr(0, ext), name.substr(ext));
}

std::string numbered_download_name(std::string_view name, int copy) {
  if (copy == 0) return std::string(name);
  const std::size_t ext = extension_start(name);
  return fit(name.substr(0, ext), " (" + std::to_string(copy) + ")" + std::string(name.substr(ext)));
}

SysResult<std::string> place_download(int staging, const std::string& staged, int downloads, std::string_view wanted) {
  bool can_rename = true;
  for (int copy = 0; copy < kMaxCopies; ++copy) {
    const std::string name = numbered_download_name(wanted, copy);
    if (can_rename) {
      if (rename_no_replace(staging, staged, downloads, name) == 0) {
        ::fsync(downloads);  // the new name outlives a crash too
        return name;
      }
      if (errno == EEXIST) continue;
      // Another file system, or one without this kind of rename: the contents are copied.
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS) return sys_error<std::string>(errno);
      can_rename = false;
    }
    const int copied = copy_to_new_file(staging, staged, downloads, name);
    if (copied == 0) {
      ::fsync(downloads);
      ::unlinkat(staging, staged.c_str(), 0);
      return name;
    }
    if (copied != EEXIST) return sys_error<std::string>(copied);
  }
  return sys_error<std::string>(EEXIST);
}

bool is_backup_download_name(std::string_view name) {
  constexpr std::string_view extension = ".zeku";
  return name.size() > extension.size() && name.ends_with(extension) && name.find('/') == std::string_view::npos &&
         safe_download_name(name) == name;
}

SysResult<UniqueFd> open_download_folder(const std::filesystem::path& folder) {
  if (folder.empty() || !folder.is_absolute()) return sys_error<UniqueFd>(ENOENT);
  std::filesystem::path partial;
  for (const auto& piece : folder) {
    partial /= piece;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return sys_error<UniqueFd>(errno);
  }
  UniqueFd opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!opened.valid()) return sys_error<UniqueFd>(errno);
  return opened;
}

SysResult<std::string> save_new_download(int downloads, std::string_view wanted, std::string_view contents) {
  const std::string staged = temporary_name();
  UniqueFd file(::openat(downloads, staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file.valid()) return sys_error<std::string>(errno);
  int error = write_all(file.get(), contents.data(), contents.size());
  if (error == 0 && ::fsync(file.get()) != 0) error = errno;
  if (error == 0 && file.close() != 0) error = errno;
  if (error != 0) {
    ::unlinkat(downloads, staged.c_str(), 0);
    return sys_error<std::string>(error);
  }
  auto placed = place_download(downloads, staged, downloads, wanted);
  if (!placed) ::unlinkat(downloads, staged.c_str(), 0);
  return placed;
}

}  // namespace zeku
