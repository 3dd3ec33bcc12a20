// opener.*: hands addresses and files to the system's own programs.

#include <sys/stat.h>

#include <cerrno>

#include "commands/handlers.hpp"
#include "core/app_origin.hpp"
#include "core/file_io.hpp"

namespace zeku::commands {

Outcome<json> opener_open_url(const Context& context, const json& args) {
  const std::string& url = string_arg(args, "url");
  if (!is_external_address(url)) return fail("only http, https and mailto addresses can be opened");
  auto opened = context.host->open_external(url);
  if (!opened) return opened.failure();
  return json(nullptr);
}

void opener_reveal_item_in_dir(const Context& context, const json& args, Responder responder) {
  const std::string& path = string_arg(args, "path");
  if (path.empty() || path.front() != '/') return responder.reject("path is not absolute: " + path);
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return responder.reject(system_message(errno));
  context.host->reveal_in_folder(path, [responder](Status revealed) {
    if (revealed) {
      responder.resolve(nullptr);
    } else {
      responder.reject(revealed.error());
    }
  });
}

}  // namespace zeku::commands
