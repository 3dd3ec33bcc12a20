/*
 * Holds the fixed table that maps each command name to its sync or async handler and finds an
 * entry by exact name. The array must stay sorted by name in byte order because find_command
 * binary-searches it. An entry out of place can make lookups of that entry or its neighbours fail
 * silently, and the command then reads as unknown.
 */
#include "commands/command_table.hpp"

#include <algorithm>

#include "commands/handlers.hpp"

namespace zeku {

namespace {

using namespace commands;

// Kept in name order: looked up by binary search.
const CommandEntry kCommands[] = {
    {"allow_folder", allow_folder},
    {"app.identifier", app_identifier},
    {"app.name", app_name},
    {"app.version", app_version},
    {"biometric_forget", biometric_forget},
    {"biometric_open", biometric_open},
    {"biometric_save", biometric_save},
    {"biometric_state", biometric_state},
    {"clipboard.read_text", clipboard_read_text},
    {"clipboard.write_text", clipboard_write_text},
    {"dialog.confirm", dialog_confirm},
    {"dialog.message", dialog_message},
    {"dialog.open", dialog_open},
    {"event.emit", event_emit},
    {"event.emit_to", event_emit_to},
    {"fs.exists", fs_exists},
    {"fs.mkdir", fs_mkdir},
    {"fs.read_dir", fs_read_dir},
    {"fs.read_text_file", fs_read_text_file},
    {"fs.remove", fs_remove},
    {"fs.write_text_file", fs_write_text_file},
    {"native_paste", native_paste},
    {"opener.open_url", opener_open_url},
    {"opener.reveal_item_in_dir", opener_reveal_item_in_dir},
    {"paint_title_bar", paint_title_bar},
    {"pick_backup_folder", pick_backup_folder},
    {"portable_info", portable_info},
    {"portable_started", portable_started},
    {"portable_update", portable_update},
    {"process.exit", process_exit},
    {"process.restart", process_restart},
    {"save_backup_to_downloads", save_backup_to_downloads},
    {"title_bar_double_click", title_bar_double_click},
    {"webview.create_webview_window", webview_create_webview_window},
    {"window.get_all_windows", window_get_all_windows},
    {"window.inner_size", window_inner_size},
    {"window.is_always_on_top", window_is_always_on_top},
    {"window.scale_factor", window_scale_factor},
    {"window.set_always_on_top", window_set_always_on_top},
    {"window.set_focus", window_set_focus},
    {"window.set_title", window_set_title},
    {"window.start_dragging", window_start_dragging},
    {"window.title", window_title},
};

}  // namespace

// The span covers the whole array, so its length follows from the initializer.
std::span<const CommandEntry> command_table() { return kCommands; }

const CommandEntry* find_command(std::string_view name) {
  const auto table = command_table();
  // lower_bound finds the first entry whose name is not less than the key. For "fs.mkdir" that is
  // its own entry; for an unlisted "fs.move" it lands on "fs.read_dir", which fails the equality
  // test, so nullptr comes back.
  auto it = std::lower_bound(table.begin(), table.end(), name,
                             [](const CommandEntry& entry, std::string_view key) { return entry.name < key; });
  return it != table.end() && it->name == name ? &*it : nullptr;
}

}  // namespace zeku
