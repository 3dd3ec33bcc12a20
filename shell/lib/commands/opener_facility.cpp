// opener.*: hands addresses and files to the system's own programs. Only items inside the
// allowed folders, and backups in the downloads folder, can be revealed, so the page learns
// nothing about other places.

#include <fcntl.h>
#include <sys/stat.h>

#include "commands/handlers.hpp"
#include "core/app_origin.hpp"
#include "core/download_names.hpp"
#include "core/file_io.hpp"
#include "core/folder_files.hpp"

namespace zeku::commands {

Outcome<json> opener_open_url(const Context& context, const json& args) {
  const std::string& url = string_arg(args, "url");
  if (is_mail_address(url) && !is_plain_mail_address(url)) {
    return fail("mailto addresses may carry only subject, body, cc and bcc");
  }
  if (!is_external_address(url)) return fail("only http, https and mailto addresses can be opened");
  // A script running on its own must not send the person to a page of its choosing.
  if (!context.user_gesture) return fail("addresses open only from a person's click or key press");
  auto opened = context.host->open_external(url);
  if (!opened) return opened.failure();
  return json(nullptr);
}

void opener_reveal_item_in_dir(const Context& context, const json& args, Responder responder) {
  const std::string path = path_arg(args, "path");
  const std::filesystem::path item(path);
  std::function<Outcome<bool>()> exists_now;
  if (auto located = context.scope->locate(path)) {
    exists_now = [where = std::move(located).value()]() -> Outcome<bool> {
      auto exists = entry_exists(where.beneath());
      if (!exists) return fail(system_message(exists.error()));
      return exists.value();
    };
  } else if (!context.downloads_dir.empty() && item.parent_path() == context.downloads_dir &&
             is_backup_download_name(item.filename().string())) {
    // A backup saved into the downloads folder (save_backup_to_downloads): a plain file there.
    exists_now = [folder = context.downloads_dir, name = item.filename().string()]() -> Outcome<bool> {
      auto downloads = open_download_folder(folder);
      if (!downloads) return fail(system_message(downloads.error()));
      struct stat status {};
      if (::fstatat(downloads.value().get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
      return S_ISREG(status.st_mode);
    };
  } else {
    return responder.reject(located.error());
  }
  Host* host = context.host;
  run_off_main<bool>(
      *host, std::move(exists_now),
      [host, path, responder](Outcome<bool> exists) {
        if (!exists) return responder.reject(exists.error());
        if (!exists.value()) return responder.reject(system_message(ENOENT));
        host->reveal_in_folder(path, [responder](Status revealed) {
          if (revealed) {
            responder.resolve(nullptr);
          } else {
            responder.reject(revealed.error());
          }
        });
      });
}

}  // namespace zeku::commands
