#pragma once
// The text of a command as the page sent it, turned into JSON within fixed bounds: a message too
// large or nested too deep is refused before it is parsed.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/outcome.hpp"

namespace zeku {

// Large enough for a backup written through fs.write_text_file.
inline constexpr std::size_t max_message_bytes = 128u * 1024 * 1024;
inline constexpr std::size_t max_message_depth = 64;

struct MessageLimits {
  std::size_t bytes = max_message_bytes;
  std::size_t depth = max_message_depth;
};

Outcome<nlohmann::json> parse_command_message(std::string_view text, MessageLimits limits = {});

}  // namespace zeku
