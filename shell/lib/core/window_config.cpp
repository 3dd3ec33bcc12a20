/*
 * Holds the build-time window table, whose single entry is the main window, and finds that entry
 * by label or fails.
 */
#include "core/window_config.hpp"

#include "core/identity.hpp"

namespace zeku {

namespace {

constexpr WindowConfig kWindows[] = {
    {main_window_label, "zeku://app/index.html", identity::product_name, 1280, 820, 520, 460},
};

}  // namespace

std::span<const WindowConfig> configured_windows() { return kWindows; }

Outcome<WindowConfig> find_main_window(std::span<const WindowConfig> windows) {
  for (const WindowConfig& window : windows) {
    // The first entry with the main label wins, and a copy of it is returned.
    if (window.label == main_window_label) return window;
  }
  return fail("в конфиге нет окна main");
}

}  // namespace zeku
