// fs.*: file access confined to the folders allowed in this process. The path is matched to an
// allowed folder here, on the main thread; the file work then runs on a worker, relative to that
// folder's open descriptor, and the answer comes back on the main thread.

#include <cerrno>

#include "commands/handlers.hpp"
#include "core/file_io.hpp"
#include "core/folder_files.hpp"
#include "core/utf8.hpp"

namespace zeku::commands {

namespace {

// A scope refusal is thrown as a CommandError on the main thread, so the command rejects before
// any worker is queued.
Located locate(const Context& context, const json& args) {
  auto located = context.scope->locate(path_arg(args, "path"));
  if (!located) throw CommandError(located.error());
  return std::move(located).value();
}

// The system's text, except where the scope itself refused.
Failure describe(int error, const std::string& path) {
  // ELOOP, EXDEV and EPERM get texts about the scope, not_a_regular_file gets its own text, and
  // every other code falls through to system_message.
  if (error == ELOOP) return fail("path leads through a symbolic link: " + path);
  if (error == EXDEV) return fail("path is outside the allowed folders: " + path);
  if (error == EPERM) return fail("an allowed folder cannot be removed itself: " + path);
  if (error == not_a_regular_file) return fail("not a regular file: " + path);
  return fail(system_message(error));
}

template <class T>
Outcome<json> finished(const SysResult<T>& result, const std::string& path) {
  // Serves the commands that return no data: success answers null and any failure goes through
  // describe.
  if (!result) return describe(result.error(), path);
  return json(nullptr);
}

// Resolves the path now and runs `work` on a worker with what it located.
void file_work(const Context& context, const json& args, const Responder& responder,
               std::function<Outcome<json>(const Located&, const std::string& path)> work) {
  // path is kept only for error texts; locate reads the same argument itself, and both throw on
  // bad input before the worker is queued.
  std::string path = path_arg(args, "path");
  Located where = locate(context, args);
  // Located is moved into the worker, so the file work runs relative to the descriptor found on
  // the main thread.
  answer_from_worker(context, responder, [where = std::move(where), path = std::move(path), work = std::move(work)] {
    return work(where, path);
  });
}

}  // namespace

void fs_read_dir(const Context& context, const json& args, Responder responder) {
  file_work(context, args, responder, [](const Located& where, const std::string& path) -> Outcome<json> {
    auto listed = list_folder(where.beneath());
    if (!listed) return describe(listed.error(), path);
    json entries = json::array();
    for (const FolderEntry& entry : listed.value().entries) {
      // Each entry reports its name and three type flags; the skipped count from list_folder is
      // passed on beside the entries.
      entries.push_back({{"name", entry.name},
                         {"isDirectory", entry.is_directory},
                         {"isFile", entry.is_file},
                         {"isSymlink", entry.is_symlink}});
    }
    return json{{"entries", std::move(entries)}, {"skipped", listed.value().skipped}};
  });
}

void fs_read_text_file(const Context& context, const json& args, Responder responder) {
  file_work(context, args, responder, [](const Located& where, const std::string& path) -> Outcome<json> {
    auto contents = read_whole_file(where.beneath());
    if (!contents) return describe(contents.error(), path);
    // Bytes that are not valid UTF-8 are refused rather than sent as a JSON string.
    if (!is_valid_utf8(contents.value())) return fail("file is not UTF-8 text: " + path);
    return json(std::move(contents.value()));
  });
}

void fs_write_text_file(const Context& context, const json& args, Responder responder) {
  // contents is read before path, so a command missing both reports the missing contents.
  std::string contents = string_arg(args, "contents");
  file_work(context, args, responder,
            [contents = std::move(contents)](const Located& where, const std::string& path) {
              return finished(write_whole_file(where.beneath(), contents), path);
            });
}

void fs_exists(const Context& context, const json& args, Responder responder) {
  file_work(context, args, responder, [](const Located& where, const std::string& path) -> Outcome<json> {
    auto exists = entry_exists(where.beneath());
    if (!exists) return describe(exists.error(), path);
    // Answers a plain boolean as entry_exists reports it; only an error reaches describe.
    return json(exists.value());
  });
}

void fs_remove(const Context& context, const json& args, Responder responder) {
  // recursive defaults to false and is read on the main thread, so a non-boolean value rejects
  // before any file work.
  const bool recursive = bool_arg(args, "recursive", false);
  file_work(context, args, responder, [recursive](const Located& where, const std::string& path) {
    return finished(remove_entry(where.beneath(), recursive), path);
  });
}

void fs_mkdir(const Context& context, const json& args, Responder responder) {
  const bool recursive = bool_arg(args, "recursive", false);
  file_work(context, args, responder, [recursive](const Located& where, const std::string& path) {
    return finished(make_folder(where.beneath(), recursive), path);
  });
}

}  // namespace zeku::commands
