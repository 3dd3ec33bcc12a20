#include "gtk/clipboard.hpp"

#include <gtk/gtk.h>

#include <memory>

#include "gtk/gobject_ptr.hpp"

namespace zeku::gtk {

namespace {

struct PendingRead {
  std::function<void(std::optional<std::string>)> done;
};

// GTK calls this exactly once per request, with null when there is no text.
void on_text(GtkClipboard*, const gchar* text, gpointer data) {
  auto pending = reclaim<PendingRead>(data);
  pending->done(text == nullptr ? std::nullopt : std::optional<std::string>(text));
}

}  // namespace

void read_clipboard_text(std::function<void(std::optional<std::string>)> done) {
  gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), on_text,
                             hand_over(std::make_unique<PendingRead>(PendingRead{std::move(done)})));
}

void write_clipboard_text(const std::string& text) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
  // Keeps the text available after the shell has quit, where a clipboard manager runs.
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
}

}  // namespace zeku::gtk
