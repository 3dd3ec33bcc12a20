// pick_backup_folder and allow_folder: file-system access for folders a person named in the
// native picker.

#include "commands/handlers.hpp"
#include "core/approved_folders.hpp"
#include "core/data_dirs.hpp"

namespace zeku::commands {

void pick_backup_folder(const Context& context, const json& args, Responder responder) {
  const std::string& title = string_arg(args, "title");
  context.host->choose_path(
      context.label, PathRequest{title, true}, [context, responder](std::optional<std::string> chosen) {
        guarded(responder, [&] {
          if (!chosen) return responder.resolve(nullptr);
          auto path = approve_chosen_folder(context.data_dir / approved_folders_file, *context.scope, *chosen);
          if (!path) return responder.reject(path.error());
          responder.resolve(path.value());
        });
      });
}

Outcome<json> allow_folder(const Context& context, const json& args) {
  const std::string& path = string_arg(args, "path");
  auto allowed = allow_approved_folder(context.data_dir / approved_folders_file, *context.scope, path);
  if (!allowed) return allowed.failure();
  return json(nullptr);
}

}  // namespace zeku::commands
