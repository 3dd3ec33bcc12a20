// save_backup_to_downloads: the one file the page may have written into the person's downloads
// folder without a folder chosen, a backup, answered only once it is on disk. Only ".zeku" files
// under a plain name: the page cannot drop anything else there.

#include "commands/handlers.hpp"
#include "core/download_names.hpp"
#include "core/file_io.hpp"

namespace zeku::commands {

void save_backup_to_downloads(const Context& context, const json& args, Responder responder) {
  const std::string& name = path_arg(args, "name");
  if (!is_backup_download_name(name)) return responder.reject("only a plain name of a .zeku file can be saved to the downloads folder");
  std::string contents = string_arg(args, "contents");
  if (context.downloads_dir.empty()) return responder.reject("there is no downloads folder");
  answer_from_worker(context, responder,
                     [folder = context.downloads_dir, name, contents = std::move(contents)]() -> Outcome<json> {
                       auto downloads = open_download_folder(folder);
                       if (!downloads) return fail(folder.string() + ": " + system_message(downloads.error()));
                       auto saved = save_new_download(downloads.value().get(), name, contents);
                       if (!saved) return fail(folder.string() + ": " + system_message(saved.error()));
                       return json{{"name", saved.value()}, {"folder", folder.string()}};
                     });
}

}  // namespace zeku::commands
