/*
 * Thin wrappers over the GTK 3 calls for start-up, the main loop and window handling, so callers
 * never use these GTK 3 calls directly.
 */
#include "gtk/toolkit.hpp"

namespace zeku::gtk::toolkit {

bool init(int& argc, char**& argv) { return gtk_init_check(&argc, &argv); }

void run_main_loop() { gtk_main(); }

void quit_main_loop() { gtk_main_quit(); }

GtkWindow* new_window() {
  // A GTK 3 top-level starts owned by GTK; the extra reference makes it the caller's.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_ref(window);
  return GTK_WINDOW(window);
}

void set_content(GtkWindow* window, GtkWidget* content) { gtk_container_add(GTK_CONTAINER(window), content); }

void set_minimum_size(GtkWindow* window, int width, int height) {
  GdkGeometry geometry{};
  geometry.min_width = width;
  geometry.min_height = height;
  // Only the minimum size is hinted; with no widget given, the hints apply to the window itself.
  gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
}

void show(GtkWindow* window) { gtk_widget_show_all(GTK_WIDGET(window)); }

void destroy(GtkWindow* window) { gtk_widget_destroy(GTK_WIDGET(window)); }

Size size(GtkWindow* window) {
  gint width = 0;
  gint height = 0;
  // Reported in logical pixels; multiply by scale() for device pixels.
  gtk_window_get_size(window, &width, &height);
  return {width, height};
}

int scale(GtkWindow* window) { return gtk_widget_get_scale_factor(GTK_WIDGET(window)); }

void keep_above(GtkWindow* window, bool above) { gtk_window_set_keep_above(window, above ? TRUE : FALSE); }

Status begin_move(GtkWindow* window) {
  // An unrealized window has no GDK window yet, so there is nothing to drag.
  if (!gtk_widget_get_realized(GTK_WIDGET(window))) return fail("is not shown");
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window)));
  // A display without a seat, or a seat without a pointer, leaves pointer null and fails below.
  GdkDevice* pointer = seat == nullptr ? nullptr : gdk_seat_get_pointer(seat);
  if (pointer == nullptr) return fail("cannot be dragged: there is no pointer");
  gint x = 0;
  gint y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // Starts the drag as if the primary button were pressed where the pointer is now, timed by the
  // current event (GDK_CURRENT_TIME when there is none).
  gtk_window_begin_move_drag(window, GDK_BUTTON_PRIMARY, x, y, gtk_get_current_event_time());
  return success();
}

}  // namespace zeku::gtk::toolkit
