#pragma once
// The windows the application declares at build time.

#include <span>
#include <string_view>

#include "core/outcome.hpp"

namespace zeku {

struct WindowConfig {
  std::string_view label;
  std::string_view url;
  std::string_view title;
  int width;
  int height;
  int min_width;
  int min_height;
};

inline constexpr std::string_view main_window_label = "main";

std::span<const WindowConfig> configured_windows();

// Start-up cannot go on without the main window's configuration.
Outcome<WindowConfig> find_main_window(std::span<const WindowConfig> windows);

}  // namespace zeku
