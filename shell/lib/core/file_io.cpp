/*
 * Reads whole files into strings and turns errno values into the system's own message text.
 * read_file builds on read_file_if_present, which opens the path and hands the descriptor to
 * read_to_end.
 */
#include "core/file_io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/unique_fd.hpp"

namespace zeku {

namespace {

Failure errno_failure() { return fail(system_message(errno)); }

}  // namespace

std::string system_message(int error_number) { return std::generic_category().message(error_number); }

SysResult<std::string> read_to_end(int fd) {
  std::string contents;
  char buffer[65536];
  for (;;) {
    // Reads in 64 KiB chunks until read returns 0. EINTR retries; any other error drops what was
    // read so far.
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return sys_error<std::string>(errno);
    }
    if (got == 0) break;
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  return contents;
}

Outcome<std::optional<std::string>> read_file_if_present(const std::filesystem::path& file) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    // Only ENOENT counts as absent; anything else, EACCES for one, is a failure.
    if (errno == ENOENT) return std::optional<std::string>();
    return errno_failure();
  }
  auto contents = read_to_end(fd.get());
  if (!contents) return fail(system_message(contents.error()));
  return std::optional<std::string>(std::move(contents.value()));
}

Outcome<std::string> read_file(const std::filesystem::path& file) {
  auto read = read_file_if_present(file);
  if (!read) return read.failure();
  // A missing file, an empty optional from read_file_if_present, becomes the ENOENT message.
  if (!read->has_value()) return fail(system_message(ENOENT));
  return std::move(*std::move(read).value());
}

}  // namespace zeku
