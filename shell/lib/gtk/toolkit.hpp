#pragma once
// The GTK 3 calls that a GTK 4 port changes: start-up, the main loop and what the shell does to
// its windows. The rest of lib/gtk/ goes through these (clipboard.cpp and dialogs.cpp are each
// the one file of their facility), so a port rewrites this file and those two.

#include <gtk/gtk.h>

#include "commands/host.hpp"
#include "core/outcome.hpp"

namespace zeku::gtk::toolkit {

// False without a display.
bool init(int& argc, char**& argv);
void run_main_loop();
void quit_main_loop();

// A new top-level window; the caller owns the returned reference.
GtkWindow* new_window();
void set_content(GtkWindow* window, GtkWidget* content);
void set_minimum_size(GtkWindow* window, int width, int height);
void show(GtkWindow* window);
void destroy(GtkWindow* window);
// In logical pixels.
Size size(GtkWindow* window);
int scale(GtkWindow* window);
void keep_above(GtkWindow* window, bool above);
// Lets the person move the window with the pointer, from where the pointer is now. The failure
// reads after "window <label> ".
Status begin_move(GtkWindow* window);

}  // namespace zeku::gtk::toolkit
