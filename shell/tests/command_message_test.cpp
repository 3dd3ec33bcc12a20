// The bounds on what a page may send as one command.

#include "core/command_message.hpp"

#include <gtest/gtest.h>

namespace zeku::testing {
namespace {

// Wraps "1" in depth opening and closing strings; nested(2) gives "[[1]]".
std::string nested(std::size_t depth, std::string_view open = "[", std::string_view close = "]") {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += "1";
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(CommandMessage, ParsesWithinTheBoundsAndRefusesBeyondWithAClearError) {
  const std::string deep_error = "command message is nested deeper than 64 levels";
  // nested(64) parses and nested(65) is refused; 64 object levels inside one more object make 65,
  // and brackets inside strings add no depth.
  struct Case {
    std::string text;
    std::string error;  // empty: parses
  } cases[] = {
      {R"({"cmd":"app.version","args":{}})", ""},
      {nested(64), ""},
      {nested(65), deep_error},
      {nested(100000), deep_error},
      {"{\"a\":" + nested(64, "{\"a\":", "}").substr(0) + "}", deep_error},
      // Brackets inside strings are text, not nesting.
      {"{\"cmd\":\"" + std::string(1000, '[') + "\"}", ""},
      {"{\"cmd\":\"\\\"" + std::string(1000, '{') + "\"}", ""},
      {"{\"cmd\":", "malformed command message: not JSON"},
      {"", "malformed command message: not JSON"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_command_message(c.text);
    // A successful parse maps to the empty string, so one comparison checks both outcomes.
    EXPECT_EQ(parsed ? std::string() : parsed.error(), c.error) << c.text.substr(0, 80);
  }
}

TEST(CommandMessage, ATooLargeMessageIsRefusedBeforeParsing) {
  // Unparseable past the bound: only the size check can answer.
  const std::string text = "\"" + std::string(max_message_bytes, '[');
  auto parsed = parse_command_message(text);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error(), "command message is larger than 134217728 bytes");

  // A size bound of 10 bytes: the 10-byte text is accepted and the 11-byte text refused, so the
  // bound is inclusive.
  const MessageLimits small{10, 64};
  EXPECT_TRUE(parse_command_message("\"12345678\"", small));
  EXPECT_EQ(parse_command_message("\"123456789\"", small).error(), "command message is larger than 10 bytes");
}

}  // namespace
}  // namespace zeku::testing
