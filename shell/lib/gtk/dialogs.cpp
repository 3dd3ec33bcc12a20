/*
 * Shows native file choosers and GTK message dialogs without blocking, and reports the person's
 * answer through a callback. Each dialog's callback is boxed and attached to its "response" signal
 * with a destroy notify, so the box is freed when the connection ends with the dialog. The
 * response handler drops the file chooser's creation reference and destroys message dialogs. In
 * the scripted test build, choose_path may take its answer from a file instead and post it to the
 * main loop.
 */
#include "gtk/dialogs.hpp"

#include "gtk/gobject_ptr.hpp"

#ifdef ZEKU_SCRIPTED_DIALOGS
#include <cstdlib>

#include "core/scripted_path_answer.hpp"
#include "gtk/main_loop.hpp"
#endif

namespace zeku::gtk {

namespace {

struct PathDialog {
  std::function<void(std::optional<std::string>)> done;
};

// Only an accept response reads a filename; cancelling, closing the dialog or a null filename all
// report nullopt.
void on_path_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PathDialog*>(data);
  std::optional<std::string> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    CharPtr file(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
    if (file) chosen = file.get();
  }
  // `done` runs before the unref, because the unref may free the dialog and with it `pending`.
  pending->done(std::move(chosen));
  // Drops the reference taken at creation; the handler's data goes with the dialog.
  g_object_unref(dialog);
}

struct ButtonDialog {
  std::function<void(gint)> done;
};

// Destroying the widget ends the signal connection, which frees the ButtonDialog, so `done` has to
// be called first.
void on_button_response(GtkDialog* dialog, gint response, gpointer data) {
  static_cast<ButtonDialog*>(data)->done(response);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Any other kind, the empty string included, shows as information.
GtkMessageType message_type(const std::string& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

// An empty title keeps GTK's default. The call returns at once and the response arrives later from
// the main loop.
void show_buttons_dialog(GtkWidget* dialog, const std::string& title, std::function<void(gint)> done) {
  if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_button_response),
                        hand_over(std::make_unique<ButtonDialog>(ButtonDialog{std::move(done)})),
                        destroy_handed_over_closure<ButtonDialog>, GConnectFlags(0));
  gtk_widget_show(dialog);
}

#ifdef ZEKU_SCRIPTED_DIALOGS
// The test build answers from the file the variable names, when it names one, instead of showing
// the dialog. The answer arrives from the main loop, as the dialog's would.
bool answered_by_script(std::function<void(std::optional<std::string>)>& done) {
  const char* file = std::getenv(path_answer_variable);
  // An unset or empty variable falls back to the real dialog.
  if (file == nullptr || *file == '\0') return false;
  auto answer = take_path_answer(file);
  // A bad answer file is logged and reported to the caller as no choice.
  if (!answer) g_printerr("%s: %s\n", path_answer_variable, answer.error().c_str());
  std::optional<std::string> chosen = answer ? answer.value() : std::nullopt;
  // Posting instead of calling `done` directly keeps the callback from running inside choose_path,
  // as with the real dialog.
  post_to_main([done = std::move(done), chosen = std::move(chosen)] { done(chosen); });
  return true;
}
#endif

}  // namespace

void choose_path(GtkWindow* parent, const PathRequest& request, std::function<void(std::optional<std::string>)> done) {
#ifdef ZEKU_SCRIPTED_DIALOGS
  // answered_by_script moves `done` away only when it returns true, so on false `done` is still
  // intact for the dialog below.
  if (answered_by_script(done)) return;
#endif
  const GtkFileChooserAction action =
      request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  // A null title lets GTK choose its own; the underscores mark mnemonics on the buttons.
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(request.title.empty() ? nullptr : request.title.c_str(), parent, action,
                                  request.directory ? "_Select" : "_Open", "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_path_response),
                        hand_over(std::make_unique<PathDialog>(PathDialog{std::move(done)})),
                        destroy_handed_over_closure<PathDialog>, GConnectFlags(0));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void show_message(GtkWindow* parent, const MessageRequest& request, std::function<void()> done) {
  // The message goes through "%s", so percent signs in its text are not read as format directives.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, message_type(request.kind),
                                             GTK_BUTTONS_OK, "%s", request.message.c_str());
  show_buttons_dialog(dialog, request.title, [done = std::move(done)](gint) { done(); });
}

void confirm(GtkWindow* parent, const ConfirmRequest& request, std::function<void(bool)> done) {
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
                                             GTK_BUTTONS_NONE, "%s", request.message.c_str());
  // The cancel button comes first and OK second, and OK is the default response, so Enter
  // confirms.
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), request.cancel_label.c_str(), GTK_RESPONSE_CANCEL,
                         request.ok_label.c_str(), GTK_RESPONSE_OK, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  show_buttons_dialog(dialog, request.title,
                      [done = std::move(done)](gint response) { done(response == GTK_RESPONSE_OK); });
}

}  // namespace zeku::gtk
