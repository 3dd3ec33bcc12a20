// fs.*: file access confined to the folders allowed in this process. Every operation works on
// the resolved path the scope checked, never on the name the page sent.

#include <cerrno>
#include <system_error>

#include "commands/handlers.hpp"
#include "core/file_io.hpp"

namespace zeku::commands {

namespace fs = std::filesystem;

namespace {

fs::path scoped_path(const Context& context, const json& args) {
  auto resolved = context.scope->resolve(string_arg(args, "path"));
  if (!resolved) throw CommandError(resolved.error());
  return std::move(resolved).value();
}

Outcome<json> done_or(const std::error_code& ec) {
  if (ec) return fail(ec.message());
  return json(nullptr);
}

}  // namespace

Outcome<json> fs_read_dir(const Context& context, const json& args) {
  const fs::path folder = scoped_path(context, args);
  std::error_code ec;
  json entries = json::array();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    const fs::file_type type = it->symlink_status(type_ec).type();
    entries.push_back({{"name", it->path().filename().string()},
                       {"isDirectory", type == fs::file_type::directory},
                       {"isFile", type == fs::file_type::regular},
                       {"isSymlink", type == fs::file_type::symlink}});
  }
  if (ec) return fail(ec.message());
  return entries;
}

Outcome<json> fs_read_text_file(const Context& context, const json& args) {
  const fs::path file = scoped_path(context, args);
  auto contents = read_file(file);
  if (!contents) return contents.failure();
  if (!is_valid_utf8(*contents)) return fail("file is not UTF-8 text: " + file.string());
  return json(std::move(contents).value());
}

Outcome<json> fs_write_text_file(const Context& context, const json& args) {
  const fs::path file = scoped_path(context, args);
  auto written = write_file(file, string_arg(args, "contents"));
  if (!written) return written.failure();
  return json(nullptr);
}

Outcome<json> fs_exists(const Context& context, const json& args) {
  const fs::path path = scoped_path(context, args);
  std::error_code ec;
  return json(fs::exists(path, ec));
}

Outcome<json> fs_remove(const Context& context, const json& args) {
  const fs::path path = scoped_path(context, args);
  std::error_code ec;
  if (bool_arg(args, "recursive", false)) {
    if (fs::remove_all(path, ec) == 0 && !ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
  } else if (!fs::remove(path, ec) && !ec) {
    ec = std::make_error_code(std::errc::no_such_file_or_directory);
  }
  return done_or(ec);
}

Outcome<json> fs_mkdir(const Context& context, const json& args) {
  const fs::path folder = scoped_path(context, args);
  std::error_code ec;
  if (bool_arg(args, "recursive", false)) {
    fs::create_directories(folder, ec);
  } else if (!fs::create_directory(folder, ec) && !ec) {
    ec = std::make_error_code(std::errc::file_exists);
  }
  return done_or(ec);
}

}  // namespace zeku::commands
