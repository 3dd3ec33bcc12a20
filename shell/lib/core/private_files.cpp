/*
 * Keeps the shell's data folder and its files private. A folder is created when absent, opened
 * without following a link, and narrowed to 0700. Files are either replaced through
 * replace_in_folder as 0600 or, at start-up, narrowed in place. Each step stops at the first
 * failure and returns the system message.
 */
#include "core/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "core/durable_write.hpp"
#include "core/file_io.hpp"

namespace zeku {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

Failure errno_failure() { return fail(system_message(errno)); }

// Takes the group's and others' bits away from an open file or folder of ours.
Status narrow(int fd, mode_t wanted) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return errno_failure();
  // The mask keeps the setuid, setgid and sticky bits in the comparison; fchmod runs only when the
  // bits differ.
  if ((info.st_mode & 07777) != wanted && ::fchmod(fd, wanted) != 0) return errno_failure();
  return success();
}

}  // namespace

Outcome<UniqueFd> open_private_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  // Missing parents get the default mode; only `folder` itself is narrowed.
  std::filesystem::create_directories(folder.parent_path(), ec);
  if (ec) return fail(ec.message());
  // EEXIST lets an existing folder through; its mode is corrected by narrow below.
  if (::mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) return errno_failure();
  // O_NOFOLLOW makes a link in the folder's place fail here, so a link's target is never opened or
  // narrowed.
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return errno_failure();
  if (auto narrowed = narrow(fd.get(), kFolderMode); !narrowed) return narrowed.failure();
  return fd;
}

Status replace_private_file(const std::filesystem::path& file, std::string_view contents) {
  auto folder = open_private_folder(file.parent_path());
  if (!folder) return folder.failure();
  auto replaced = replace_in_folder(folder->get(), file.filename().string(), contents, kFileMode);
  // replace_in_folder reports an errno, which is turned into text here.
  if (!replaced) return fail(system_message(replaced.error()));
  return success();
}

Status secure_private_folder(const std::filesystem::path& folder, std::initializer_list<const char*> names) {
  auto opened = open_private_folder(folder);
  if (!opened) return opened.failure();
  for (const char* name : names) {
    // O_NOFOLLOW | O_NONBLOCK: a link or a FIFO under that name is left alone, and waits for nothing.
    UniqueFd file(::openat(opened->get(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) {
      if (errno == ENOENT || errno == ELOOP) continue;
      return errno_failure();
    }
    struct stat info;
    if (::fstat(file.get(), &info) != 0) return errno_failure();
    // Only regular files are narrowed; a folder or other entry under a listed name is skipped.
    if (!S_ISREG(info.st_mode)) continue;
    if (auto narrowed = narrow(file.get(), kFileMode); !narrowed) return narrowed.failure();
  }
  return success();
}

}  // namespace zeku
