#pragma once
// The desktop clipboard, as text.

#include <functional>
#include <optional>
#include <string>

namespace zeku::gtk {

void read_clipboard_text(std::function<void(std::optional<std::string>)> done);
void write_clipboard_text(const std::string& text);

}  // namespace zeku::gtk
