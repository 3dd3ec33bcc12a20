// webview.create_webview_window: note windows, opened by the interface itself. They load the
// same interface from the same origin and get the same capability as the main window.

#include <cmath>

#include "commands/handlers.hpp"
#include "core/app_origin.hpp"
#include "core/identity.hpp"

namespace zeku::commands {

namespace {

constexpr std::string_view kNotePrefix = "note-";

// Accepts "note-" followed by at least one character, each an ASCII letter, digit, _, /, : or -.
// For example, "note-a1" passes, while "note-" alone or "note-a b" fails. The capability's note-*
// window pattern matches the same prefix.
bool is_note_label(const std::string& label) {
  if (label.size() <= kNotePrefix.size() || label.compare(0, kNotePrefix.size(), kNotePrefix) != 0) return false;
  for (std::size_t i = kNotePrefix.size(); i < label.size(); ++i) {
    const char c = label[i];
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                         c == '/' || c == ':' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

// A missing argument gives `fallback`. A present one must be finite and within 1 to 100000;
// otherwise CommandError is thrown rather than a failure returned. The value is rounded to
// nearest, so 480.6 gives 481, while 0.4 is refused before any rounding.
int dimension(const json& args, std::string_view key, int fallback) {
  const auto value = optional_number_arg(args, key);
  if (!value) return fallback;
  if (!std::isfinite(*value) || *value < 1 || *value > 100000) {
    throw CommandError("argument " + std::string(key) + " must be a size between 1 and 100000");
  }
  return static_cast<int>(std::lround(*value));
}

}  // namespace

Outcome<json> webview_create_webview_window(const Context& context, const json& args) {
  const std::string& label = string_arg(args, "label");
  if (!is_note_label(label)) {
    return fail("invalid window label " + label + ": expected note- followed by letters, digits, _, /, : or -");
  }
  // An existing label fails here and never reaches open_window.
  if (context.host->find_window(label) != nullptr) return fail("a window labelled " + label + " already exists");
  // Only a path starting with a single "/" is accepted, so the new window stays on the app origin.
  auto url = app_address(string_arg(args, "url"));
  if (!url) return url.failure();

  const WindowSettings settings{label,
                                url.value(),
                                optional_string_arg(args, "title").value_or(std::string(identity::product_name)),
                                dimension(args, "width", 480),
                                dimension(args, "height", 640),
                                dimension(args, "min_width", 1),
                                dimension(args, "min_height", 1)};
  auto opened = context.host->open_window(settings);
  if (!opened) return opened.failure();
  return json(nullptr);
}

}  // namespace zeku::commands
