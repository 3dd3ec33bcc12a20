// dialog.*: native dialogs, modal to the sending window. Choosing a path here grants no
// file-system access; only pick_backup_folder does.

#include "commands/handlers.hpp"

namespace zeku::commands {

void dialog_open(const Context& context, const json& args, Responder responder) {
  // The title defaults to empty and directory to false; the page gets the chosen path as a string,
  // or null when the person cancels.
  PathRequest request{optional_string_arg(args, "title").value_or(""), bool_arg(args, "directory", false)};
  context.host->choose_path(context.label, request, [responder](std::optional<std::string> chosen) {
    guarded(responder, [&] { responder.resolve(chosen ? json(*chosen) : json(nullptr)); });
  });
}

void dialog_message(const Context& context, const json& args, Responder responder) {
  MessageRequest request{optional_string_arg(args, "title").value_or(""), string_arg(args, "message"),
                         optional_string_arg(args, "kind").value_or("info")};
  // Braced initialisation runs left to right, so a missing message is reported before a bad kind;
  // the throw reaches the dispatcher because no callback has started yet.
  if (request.kind != "info" && request.kind != "warning" && request.kind != "error") {
    throw CommandError("argument kind must be \"info\", \"warning\" or \"error\"");
  }
  // Closing the message dialog resolves null whatever the person did.
  context.host->show_message(context.label, request, [responder] { responder.resolve(nullptr); });
}

void dialog_confirm(const Context& context, const json& args, Responder responder) {
  ConfirmRequest request{optional_string_arg(args, "title").value_or(""), string_arg(args, "message"),
                         optional_string_arg(args, "ok_label").value_or("OK"),
                         optional_string_arg(args, "cancel_label").value_or("Cancel")};
  // The button labels default to OK and Cancel, and the page receives true or false.
  context.host->confirm(context.label, request, [responder](bool confirmed) { responder.resolve(confirmed); });
}

}  // namespace zeku::commands
