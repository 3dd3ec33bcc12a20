#pragma once
// Native dialogs, shown without blocking the main loop.

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "commands/host.hpp"

namespace zeku::gtk {

void choose_path(GtkWindow* parent, const PathRequest& request, std::function<void(std::optional<std::string>)> done);
void show_message(GtkWindow* parent, const MessageRequest& request, std::function<void()> done);
void confirm(GtkWindow* parent, const ConfirmRequest& request, std::function<void(bool)> done);

}  // namespace zeku::gtk
