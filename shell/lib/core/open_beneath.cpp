/*
 * Opens a path below a directory descriptor without ever leaving it. The relative path is first
 * checked to hold plain names only. Then one of two routes does the lookup. One is a single
 * openat2 call with beneath-only, no-symlink resolution. The other, used when the kernel lacks
 * openat2 or the caller asks for it, opens each folder on the way with O_PATH | O_NOFOLLOW and
 * checks it before going on. Whether openat2 exists is probed once and cached. open_parent_beneath
 * uses open_beneath to return the containing folder together with the final name.
 */
#include "core/open_beneath.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace zeku {

namespace fs = std::filesystem;

namespace {

// Bounds the EAGAIN retries, so a lookup that keeps losing races against renames ends with EAGAIN
// instead of looping without end.
constexpr int kRenameRetries = 64;

long call_openat2(int dir, const char* path, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<__u64>(flags | O_CLOEXEC);
  // openat2 rejects a nonzero mode unless O_CREAT or O_TMPFILE is set, so the mode is passed only
  // then.
  how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  return ::syscall(SYS_openat2, dir, path, &how, sizeof how);
}

SysResult<UniqueFd> with_openat2(int dir, const fs::path& relative, int flags, mode_t mode) {
  // An empty relative path opens `dir` itself through ".".
  const char* path = relative.empty() ? "." : relative.c_str();
  for (int attempt = 0;; ++attempt) {
    const long fd = call_openat2(dir, path, flags, mode);
    if (fd >= 0) return UniqueFd(static_cast<int>(fd));
    // EAGAIN: a rename elsewhere raced the lookup; the kernel asks for a retry.
    if ((errno == EAGAIN && attempt < kRenameRetries) || errno == EINTR) continue;
    return sys_error<UniqueFd>(errno);
  }
}

// A link where a folder was expected is ELOOP, as openat2 reports it.
int not_a_folder(int at, const char* name) {
  struct stat info;
  // Looking without following tells a link apart from a plain file; a missing name or any other
  // kind of entry keeps ENOTDIR.
  if (::fstatat(at, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) return ELOOP;
  return ENOTDIR;
}

SysResult<UniqueFd> with_component_walk(int dir, const fs::path& relative, int flags, mode_t mode) {
  std::vector<std::string> names;
  for (const fs::path& part : relative) names.push_back(part.string());
  if (names.empty()) {
    const int fd = ::openat(dir, ".", flags | O_CLOEXEC, mode);
    if (fd < 0) return sys_error<UniqueFd>(errno);
    return UniqueFd(fd);
  }

  UniqueFd held;
  int at = dir;
  // Every component but the last must be a real folder. Each is held open so the next openat
  // resolves relative to it, and moving into `held` closes the previous one.
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    UniqueFd next(::openat(at, names[i].c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) return sys_error<UniqueFd>(errno);
    struct stat info;
    if (::fstat(next.get(), &info) != 0) return sys_error<UniqueFd>(errno);
    if (S_ISLNK(info.st_mode)) return sys_error<UniqueFd>(ELOOP);
    if (!S_ISDIR(info.st_mode)) return sys_error<UniqueFd>(ENOTDIR);
    held = std::move(next);
    at = held.get();
  }

  const char* last = names.back().c_str();
  // O_NOFOLLOW makes a link in the last place fail instead of being followed; only with O_PATH
  // does it open the link itself.
  UniqueFd opened(::openat(at, last, flags | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!opened.valid()) {
    const int error = errno;
    return sys_error<UniqueFd>(error == ENOTDIR ? not_a_folder(at, last) : error);
  }
  // O_PATH | O_NOFOLLOW hands out the link itself instead of failing.
  if ((flags & O_PATH) != 0) {
    struct stat info;
    if (::fstat(opened.get(), &info) != 0) return sys_error<UniqueFd>(errno);
    if (S_ISLNK(info.st_mode)) return sys_error<UniqueFd>(ELOOP);
  }
  return opened;
}

bool probe_openat2() {
  const long fd = call_openat2(AT_FDCWD, ".", O_PATH, 0);
  if (fd >= 0) {
    ::close(static_cast<int>(fd));
    return true;
  }
  // Any failure other than ENOSYS still means the call exists; only ENOSYS marks a kernel without
  // it.
  return errno != ENOSYS;
}

bool plain_names(const fs::path& relative) {
  for (const fs::path& part : relative) {
    // For example, "a/../b" fails on "..", and "/etc" fails on its root. "a/" yields an empty last
    // part and fails too.
    if (part.empty() || part == "." || part == ".." || part == "/") return false;
  }
  return !relative.has_root_path();
}

}  // namespace

bool openat2_available() {
  // Probed on first use only; later calls read the cached answer.
  static const bool available = probe_openat2();
  return available;
}

SysResult<UniqueFd> open_beneath(int dir, const fs::path& relative, int flags, mode_t mode, ResolveMode resolve) {
  // EXDEV is what openat2 reports for an escape under RESOLVE_BENEATH, so both routes refuse a
  // non-plain path with the same code.
  if (!plain_names(relative)) return sys_error<UniqueFd>(EXDEV);
  if (resolve == ResolveMode::automatic && openat2_available()) return with_openat2(dir, relative, flags, mode);
  return with_component_walk(dir, relative, flags, mode);
}

SysResult<ParentAndName> open_parent_beneath(int dir, const fs::path& relative, ResolveMode resolve) {
  // The parent of "a/b/c" is "a/b"; the parent of "c" is empty, which opens `dir` itself. Its name
  // is then "c".
  auto parent = open_beneath(dir, relative.parent_path(), O_RDONLY | O_DIRECTORY, 0, resolve);
  if (!parent) return sys_error<ParentAndName>(parent.error());
  return ParentAndName{std::move(parent.value()), relative.filename().string()};
}

}  // namespace zeku
