/*
 * Replaces a file in an open folder atomically. replace_in_folder creates a temporary file under a
 * random name with an exclusive open that follows no link. fill sets its mode, writes, syncs and
 * closes it, and the file is then renamed over the target before the folder is synced. Any failure
 * before the rename removes the temporary file, so the target keeps its old contents.
 */
#include "core/durable_write.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace zeku {

namespace {

// Each attempt draws a fresh random name, and only EEXIST leads to another try; after 16
// collisions the call fails with EEXIST.
constexpr int kNameAttempts = 16;

SysStatus done() { return std::monostate{}; }
SysStatus failed(int code) { return sys_error<std::monostate>(code); }

}  // namespace

// Random, so that threads and processes writing into the same folder never share a name.
std::string temporary_name() {
  unsigned char bytes[12];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  std::string name(temporary_prefix);
  // The 12 random bytes become 24 hex digits after the prefix.
  for (unsigned char byte : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", byte);
    name += hex;
  }
  return name;
}

namespace {

SysStatus write_all(int fd, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return failed(errno);
    }
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  return done();
}

SysStatus fill(UniqueFd& fd, int dir, const std::string& name, std::string_view contents, std::optional<mode_t> mode) {
  struct stat existing;
  if (mode) {
    if (::fchmod(fd.get(), *mode) != 0) return failed(errno);
  } else if (::fstatat(dir, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(existing.st_mode)) {
    if (::fchmod(fd.get(), existing.st_mode & 07777) != 0) return failed(errno);
  }
  if (auto written = write_all(fd.get(), contents); !written) return written;
  if (::fsync(fd.get()) != 0) return failed(errno);
  if (fd.close() != 0) return failed(errno);
  return done();
}

}  // namespace

SysStatus replace_in_folder(int dir, const std::string& name, std::string_view contents, std::optional<mode_t> mode) {
  std::string temporary;
  UniqueFd fd;
  for (int attempt = 0; attempt < kNameAttempts && !fd.valid(); ++attempt) {
    temporary = temporary_name();
    fd = UniqueFd(::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.valid() && errno != EEXIST) return failed(errno);
  }
  if (!fd.valid()) return failed(EEXIST);

  auto filled = fill(fd, dir, name, contents, mode);
  if (filled && ::renameat(dir, temporary.c_str(), dir, name.c_str()) != 0) filled = failed(errno);
  if (!filled) {
    ::unlinkat(dir, temporary.c_str(), 0);
    return filled;
  }
  // This sync comes after the rename, so a failure here leaves the new contents in place and the
  // temporary name already gone.
  if (::fsync(dir) != 0) return failed(errno);
  return done();
}

}  // namespace zeku
