/*
 * Checks a command message's size and nesting depth before parsing it as JSON. It parses without
 * exceptions, so malformed text becomes a failure.
 */
#include "core/command_message.hpp"

#include <string>

namespace zeku {

namespace {

// The deepest nesting of arrays and objects, counted outside strings; stops counting once past
// `limit`.
std::size_t nesting_depth(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size() && deepest <= limit; ++i) {
    const char c = text[i];
    if (in_string) {
      // A backslash skips the next character, so an escaped quote does not end the string.
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

Outcome<nlohmann::json> parse_command_message(std::string_view text, MessageLimits limits) {
  // The size limit is checked first, which also bounds the cost of the depth scan.
  if (text.size() > limits.bytes) {
    return fail("command message is larger than " + std::to_string(limits.bytes) + " bytes");
  }
  if (nesting_depth(text, limits.depth) > limits.depth) {
    return fail("command message is nested deeper than " + std::to_string(limits.depth) + " levels");
  }
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return fail("malformed command message: not JSON");
  return parsed;
}

}  // namespace zeku
