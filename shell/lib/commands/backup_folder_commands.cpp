// pick_backup_folder and allow_folder: file-system access for folders a person named in the
// native picker. The list and the folder are read on a worker; the scope changes on the main
// thread.

#include "commands/handlers.hpp"
#include "core/approved_folders.hpp"
#include "core/data_dirs.hpp"

namespace zeku::commands {

namespace {

using FolderWork = std::function<Outcome<OpenedFolder>()>;

// Runs `work` off the main thread; the folder it opened joins the scope, and the answer is its
// path or nothing.
void allow_from_worker(const Context& context, const Responder& responder, FolderWork work, bool answer_path) {
  FsScope* scope = context.scope;
  run_off_main<OpenedFolder>(*context.host, std::move(work),
                             [scope, responder, answer_path](Outcome<OpenedFolder> folder) {
                               if (!folder) return responder.reject(folder.error());
                               scope->allow(folder->canonical, folder->fd);
                               responder.resolve(answer_path ? json(folder->canonical.string()) : json(nullptr));
                             });
}

}  // namespace

void pick_backup_folder(const Context& context, const json& args, Responder responder) {
  const std::string& title = string_arg(args, "title");
  context.host->choose_path(
      context.label, PathRequest{title, true}, [context, responder](std::optional<std::string> chosen) {
        guarded(responder, [&] {
          if (!chosen) return responder.resolve(nullptr);
          allow_from_worker(context, responder,
                            [file = context.data_dir / approved_folders_file, chosen = *chosen,
                             resolve = context.scope->resolve_mode()] {
                              return approve_chosen_folder(file, chosen, resolve);
                            },
                            true);
        });
      });
}

void allow_folder(const Context& context, const json& args, Responder responder) {
  const std::string& path = path_arg(args, "path");
  allow_from_worker(
      context, responder,
      [file = context.data_dir / approved_folders_file, path, resolve = context.scope->resolve_mode()] {
        return open_approved_folder(file, path, resolve);
      },
      false);
}

}  // namespace zeku::commands
