/*
 * Decides from fixed tables which facility commands a window may call. A window label must match
 * one of the window patterns, and the full "namespace.command" name must be listed among the
 * granted ones. The facility namespaces are kept in a separate list.
 */
#include "core/capability.hpp"

#include <algorithm>
#include <array>

namespace zeku {

namespace {

// Some namespaces here, such as tray or updater, have no entry in kGranted, so capability_grants
// refuses every command in them.
constexpr std::array<std::string_view, 16> kFacilityNamespaces = {
    "app",  "clipboard", "dialog",    "event", "fs",   "image",   "menu",    "opener",
    "path", "process",   "resources", "shell", "tray", "updater", "webview", "window",
};

// One capability: the main window and every note window.
constexpr std::array<std::string_view, 2> kWindowPatterns = {"main", "note-*"};

constexpr std::array<std::string_view, 30> kGranted = {
    "app.identifier",
    "app.name",
    "app.version",
    "clipboard.read_text",
    "clipboard.write_text",
    "dialog.confirm",
    "dialog.message",
    "dialog.open",
    "event.emit",
    "event.emit_to",
    "fs.exists",
    "fs.mkdir",
    "fs.read_dir",
    "fs.read_text_file",
    "fs.remove",
    "fs.write_text_file",
    "opener.open_url",
    "opener.reveal_item_in_dir",
    "process.exit",
    "process.restart",
    "webview.create_webview_window",
    "window.get_all_windows",
    "window.inner_size",
    "window.is_always_on_top",
    "window.scale_factor",
    "window.set_always_on_top",
    "window.set_focus",
    "window.set_title",
    "window.start_dragging",
    "window.title",
};

// A trailing "*" matches any label with that prefix plus at least one more character: "note-*"
// matches "note-a" but not "note-". Other patterns must equal the label exactly, so "main2" is not
// "main".
bool matches(std::string_view pattern, std::string_view label) {
  if (!pattern.empty() && pattern.back() == '*') {
    const std::string_view prefix = pattern.substr(0, pattern.size() - 1);
    return label.size() > prefix.size() && label.substr(0, prefix.size()) == prefix;
  }
  return pattern == label;
}

}  // namespace

bool is_facility_namespace(std::string_view name_space) {
  return std::find(kFacilityNamespaces.begin(), kFacilityNamespaces.end(), name_space) != kFacilityNamespaces.end();
}

bool capability_grants(std::string_view window_label, std::string_view command) {
  const bool covered = std::any_of(kWindowPatterns.begin(), kWindowPatterns.end(),
                                   [&](std::string_view pattern) { return matches(pattern, window_label); });
  return covered && std::find(kGranted.begin(), kGranted.end(), command) != kGranted.end();
}

// A view of the static array, valid for the whole program.
std::span<const std::string_view> granted_facility_commands() { return kGranted; }

}  // namespace zeku
