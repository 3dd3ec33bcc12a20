/*
 * Declares every command handler in one of two shapes, matching SyncCommand and AsyncCommand. A
 * handler returning Outcome<json> is answered at once by the dispatcher. A handler taking a
 * Responder answers later, often from a dialog callback or a worker, and if it never does, the
 * Responder's destructor rejects for it. Each declaration's shape must match what
 * command_table.cpp stores in the entry's variant.
 */
#pragma once
// Every command the shell answers. They are registered by name in command_table.cpp.

#include "commands/command.hpp"

namespace zeku::commands {

// The application's own commands.
void pick_backup_folder(const Context&, const json&, Responder);
// Answers null once the folder it opened has joined the scope, while pick_backup_folder answers
// the folder's path or null on cancel.
void allow_folder(const Context&, const json&, Responder);
Outcome<json> portable_info(const Context&, const json&);
Outcome<json> portable_started(const Context&, const json&);
Outcome<json> portable_update(const Context&, const json&);
// biometric_state is synchronous and reports unavailable with no slots; the other three biometric
// commands answer from a worker.
Outcome<json> biometric_state(const Context&, const json&);
void biometric_save(const Context&, const json&, Responder);
void biometric_open(const Context&, const json&, Responder);
void biometric_forget(const Context&, const json&, Responder);
Outcome<json> paint_title_bar(const Context&, const json&);
Outcome<json> title_bar_double_click(const Context&, const json&);
Outcome<json> native_paste(const Context&, const json&);
void save_backup_to_downloads(const Context&, const json&, Responder);

// app.*
Outcome<json> app_version(const Context&, const json&);
Outcome<json> app_identifier(const Context&, const json&);
Outcome<json> app_name(const Context&, const json&);

// clipboard.*
void clipboard_read_text(const Context&, const json&, Responder);
// Synchronous: answers null right after handing the text to the host.
Outcome<json> clipboard_write_text(const Context&, const json&);

// dialog.*
void dialog_open(const Context&, const json&, Responder);
void dialog_message(const Context&, const json&, Responder);
void dialog_confirm(const Context&, const json&, Responder);

// event.*
Outcome<json> event_emit(const Context&, const json&);
// Throws CommandError through labelled_window when no window has the target label.
Outcome<json> event_emit_to(const Context&, const json&);

// fs.*
void fs_read_dir(const Context&, const json&, Responder);
void fs_read_text_file(const Context&, const json&, Responder);
void fs_write_text_file(const Context&, const json&, Responder);
void fs_exists(const Context&, const json&, Responder);
// fs_remove and fs_mkdir take an optional recursive boolean that defaults to false.
void fs_remove(const Context&, const json&, Responder);
void fs_mkdir(const Context&, const json&, Responder);

// opener.*
Outcome<json> opener_open_url(const Context&, const json&);
void opener_reveal_item_in_dir(const Context&, const json&, Responder);

// process.*
void process_exit(const Context&, const json&, Responder);
void process_restart(const Context&, const json&, Responder);

// webview.*
Outcome<json> webview_create_webview_window(const Context&, const json&);

// window.*
Outcome<json> window_get_all_windows(const Context&, const json&);
Outcome<json> window_set_focus(const Context&, const json&);
Outcome<json> window_title(const Context&, const json&);
Outcome<json> window_set_title(const Context&, const json&);
Outcome<json> window_is_always_on_top(const Context&, const json&);
Outcome<json> window_set_always_on_top(const Context&, const json&);
Outcome<json> window_start_dragging(const Context&, const json&);
Outcome<json> window_inner_size(const Context&, const json&);
Outcome<json> window_scale_factor(const Context&, const json&);

}  // namespace zeku::commands
