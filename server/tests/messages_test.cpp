/*
 * Tests client-message parsing on malformed and boundary input, the exact JSON text of server
 * messages, token checks and reading tokens from a request target.
 */
#include <gtest/gtest.h>

#include "messages.hpp"
#include "tokens.hpp"

using namespace zeku::sync;

TEST(ClientMessages, ParseTrustsNothing) {
  // Lengths one past the limits: a 201-character document name is refused where 200 passes, and so
  // is a 101-character requestId.
  const std::string doc201(201, 'x');
  const std::string id101(101, 'r');
  // The same cases the client's own parse is tested with.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"nope", false},
      {"[1]", false},
      {R"({"doc":"a"})", false},
      {R"({"t":"ping","doc":5})", true},
      {R"({"t":"sub","doc":")" + doc201 + R"(","since":0})", false},
      {R"({"t":"sub","doc":")" + std::string(200, 'x') + R"(","since":0})", true},
      {R"({"t":"sub","doc":"","since":0})", false},
      {R"({"t":"sub","doc":"a","since":"9"})", true},
      {R"({"t":"sub","doc":"a","requestId":5})", false},
      {R"({"t":"push","doc":"a","payload":"AA==","requestId":""})", false},
      {R"({"t":"push","doc":"a","payload":"AA==","requestId":")" + id101 + R"("})", false},
      {R"({"t":"push","doc":"a"})", false},
      {R"({"t":"snap","doc":"a","clock":"4","payload":"AA=="})", false},
      {R"({"t":"snap","doc":"a","clock":4,"payload":"AA=="})", true},
      {R"({"t":"hello","doc":"a"})", false},
      {"\xff\xfe", false},
  };
  // Among the cases, a ping passes whatever its doc is, a string since is tolerated, a non-string
  // or empty requestId is refused, a snap clock must be a number, and an unknown type or invalid
  // UTF-8 is refused.
  for (const auto& [raw, accepted] : cases) EXPECT_EQ(parse_client_message(raw).has_value(), accepted) << raw;
  auto sub = parse_client_message(R"({"t":"sub","doc":"a","since":"9"})");
  // A since given as a string is read as 0 rather than refused.
  EXPECT_EQ(std::get<Subscribe>(*sub).since, 0);
  // A document name is measured in UTF-16 units: 200 Cyrillic letters are 400 bytes but fit.
  std::string cyrillic;
  for (int i = 0; i < 200; ++i) cyrillic += "ж";
  EXPECT_TRUE(parse_client_message(R"({"t":"sub","doc":")" + cyrillic + R"(","since":0})").has_value());
}

TEST(ServerMessages, KeepTheDocumentedMemberOrder) {
  EXPECT_EQ(ack_message("d", 3, std::string("r")), R"({"t":"ack","doc":"d","clock":3,"requestId":"r"})");
  // With no requestId the member is left out entirely.
  EXPECT_EQ(error_message("account-full", std::string("d"), std::nullopt), R"({"t":"error","message":"account-full","doc":"d"})");
  // Payloads go out base64-encoded, so "foo" is written as "Zm9v".
  EXPECT_EQ(update_message("d", 4, "foo"), R"({"t":"update","doc":"d","clock":4,"payload":"Zm9v"})");
  EXPECT_EQ(sync_message("d", CatchUp{.clock = 5, .updates = {"foo"}, .journal = JournalSize{2, 9}}, std::nullopt),
            R"({"t":"sync","doc":"d","clock":5,"updates":["Zm9v"],"journal":{"count":2,"bytes":9}})");
  // A page with more to come says so after its updates and before the echo, and has no journal.
  EXPECT_EQ(sync_message("d", CatchUp{.clock = 3, .updates = {"foo"}, .journal = JournalSize{2, 9}, .more = true}, std::string("r")),
            R"({"t":"sync","doc":"d","clock":3,"updates":["Zm9v"],"more":true,"requestId":"r"})");
  // On a last page the echoed requestId comes before the journal, and an empty update list is
  // still written as [].
  EXPECT_EQ(sync_message("d", CatchUp{.clock = 5, .updates = {}, .journal = JournalSize{2, 9}}, std::string("r")),
            R"({"t":"sync","doc":"d","clock":5,"updates":[],"requestId":"r","journal":{"count":2,"bytes":9}})");
}

TEST(Tokens, AcceptsOnlyConfiguredTokens) {
  TokenSet tokens({"first-token", "second"});
  EXPECT_TRUE(tokens.check("first-token").has_value());
  EXPECT_TRUE(tokens.check("second").has_value());
  // Matching is exact: a prefix, a trailing space, an extra character, a change of case and the
  // empty string are all refused.
  for (const char* wrong : {"", "first", "first-token ", "second2", "SECOND"}) EXPECT_FALSE(tokens.check(wrong).has_value()) << wrong;
}

TEST(Tokens, ReadFromTheQueryPercentDecoded) {
  EXPECT_EQ(token_from_target("/sync?token=abc"), "abc");
  // The parameter is found among others and its percent escapes are decoded.
  EXPECT_EQ(token_from_target("/sync?x=1&token=a%2Bb%3D&y=2"), "a+b=");
  EXPECT_EQ(token_from_target("/sync?tokens=abc"), "");
  EXPECT_EQ(token_from_target("/sync"), "");
  EXPECT_EQ(path_of("/health?x=1"), "/health");
}
