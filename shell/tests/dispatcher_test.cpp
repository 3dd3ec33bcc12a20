// The command channel's gate: origin, message shape, capability, command names.

#include <gtest/gtest.h>

#include "commands/command_table.hpp"
#include "core/capability.hpp"
#include "fake_host.hpp"

namespace zeku::testing {
namespace {

using nlohmann::json;

// Each case pairs a message with the exact error text. The texts show the shape checks in order:
// the message must be an object, then cmd must be a string (missing or a number fails), then args
// must be an object. A string, an array and null all fail the first check.
TEST(Dispatcher, RejectsMalformedMessages) {
  Harness harness;
  const std::pair<json, std::string> cases[] = {
      {json("biometric_state"), "malformed command message: expected an object {cmd, args}"},
      {json::array({"biometric_state"}), "malformed command message: expected an object {cmd, args}"},
      {json(nullptr), "malformed command message: expected an object {cmd, args}"},
      {json{{"args", json::object()}}, "malformed command message: cmd must be a string"},
      {json{{"cmd", 7}, {"args", json::object()}}, "malformed command message: cmd must be a string"},
      {json{{"cmd", "biometric_state"}, {"args", json::array()}}, "malformed command message: args must be an object"},
      {json{{"cmd", "biometric_state"}, {"args", "x"}}, "malformed command message: args must be an object"},
  };
  // ASSERT_FALSE ends the loop at the first accepted message, and streaming the message makes the
  // failure name the case that slipped through.
  for (const auto& [message, error] : cases) {
    auto answer = harness.send(message, harness.context());
    ASSERT_FALSE(answer) << message;
    EXPECT_EQ(answer.error(), error) << message;
  }
}

// A message with no args key is handled as if args were an empty object. native_paste then answers
// false, the same value the fixed answers test expects with explicit empty args.
TEST(Dispatcher, MissingArgsCountAsEmpty) {
  Harness harness;
  auto answer = harness.send({{"cmd", "native_paste"}}, harness.context());
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer.value(), false);
}

TEST(Dispatcher, RejectsUnknownAndNotAllowedCommands) {
  Harness harness;
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"main", "no_such_command", "unknown command: no_such_command"},
      {"main", "plugin.thing", "unknown command: plugin.thing"},
      {"main", "", "unknown command: "},
      {"main", "fs.copy_file", "command fs.copy_file is not allowed in window main"},
      {"main", "shell.execute", "command shell.execute is not allowed in window main"},
      {"main", "updater.check", "command updater.check is not allowed in window main"},
      {"note-abc", "window.create", "command window.create is not allowed in window note-abc"},
      // Windows outside the capability get no facility command at all.
      {"other", "app.version", "command app.version is not allowed in window other"},
      {"note-", "app.version", "command app.version is not allowed in window note-"},
  };
  for (const auto& [label, cmd, error] : cases) {
    // call wraps the command and args into {cmd, args} and sends them with a context for the given
    // label on the app origin, so only the command check can decide.
    auto answer = harness.call(cmd, json::object(), label);
    ASSERT_FALSE(answer) << label << " " << cmd;
    EXPECT_EQ(answer.error(), error) << label << " " << cmd;
  }
  EXPECT_EQ(harness.call("app.version", json::object(), "note-x1").value(), "0.9.16");
}

TEST(Dispatcher, AcceptsCommandsOnlyFromTheAppOrigin) {
  Harness harness;
  for (const char* uri : {"https://example.com/", "zeku://apps/index.html", "zeku://app.evil/", "about:blank", ""}) {
    // Each case starts from the harness context and overrides only page_uri, so the origin is the
    // one thing that varies.
    Context context = harness.context();
    context.page_uri = uri;
    auto answer = harness.send({{"cmd", "biometric_state"}, {"args", json::object()}}, context);
    ASSERT_FALSE(answer) << uri;
    EXPECT_EQ(answer.error(), "commands are accepted only from pages of zeku://app") << uri;
  }
  for (const char* uri : {"zeku://app/index.html", "zeku://app/", "zeku://app/index.html?note=1#x"}) {
    Context context = harness.context();
    context.page_uri = uri;
    EXPECT_TRUE(harness.send({{"cmd", "biometric_state"}, {"args", json::object()}}, context)) << uri;
  }
}

// Argument errors name the argument. An absent key and a null value both count as missing, a wrong
// JSON type gives a type message, and 1.5 shows that a number with a fraction is not an integer.
TEST(Dispatcher, BadArgumentsRejectWithTheirText) {
  Harness harness;
  const std::tuple<std::string, json, std::string> cases[] = {
      {"allow_folder", json::object(), "missing argument path"},
      {"allow_folder", {{"path", 1}}, "argument path must be a string"},
      {"biometric_forget", {{"slot", nullptr}}, "missing argument slot"},
      {"paint_title_bar", {{"dark", "yes"}}, "argument dark must be a boolean"},
      {"process.exit", {{"code", 1.5}}, "argument code must be an integer"},
  };
  for (const auto& [cmd, args, error] : cases) {
    auto answer = harness.call(cmd, args);
    ASSERT_FALSE(answer) << cmd;
    EXPECT_EQ(answer.error(), error) << cmd;
  }
}

// Checks the table against the capability without dispatching anything. The table must be sorted
// by name, every granted facility command must be found in it, and every dotted entry must be
// granted to window main.
TEST(Dispatcher, CapabilityAndCommandTableAgree) {
  const auto table = command_table();
  EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
                             [](const CommandEntry& a, const CommandEntry& b) { return a.name < b.name; }));
  for (std::string_view granted : granted_facility_commands()) {
    EXPECT_NE(find_command(granted), nullptr) << granted;
  }
  // plain counts entries whose name has no dot; adding or removing such a command changes the
  // expected count of 13.
  std::size_t plain = 0;
  for (const CommandEntry& entry : table) {
    if (entry.name.find('.') == std::string_view::npos) {
      ++plain;
    } else {
      EXPECT_TRUE(capability_grants("main", entry.name)) << entry.name;
    }
  }
  EXPECT_EQ(plain, 13u);
}

// Copies of a Responder share one answer: whichever copy answers first wins, and any later resolve
// or reject is dropped.
TEST(Responder, AnswersOnceAndNeverLeavesThePageWaiting) {
  std::vector<Outcome<json>> answers;
  {
    Responder responder([&answers](Outcome<json> outcome) { answers.push_back(std::move(outcome)); });
    Responder copy = responder;
    // The copy answers first with 1, so the reject on the original must not produce a second
    // outcome.
    copy.resolve(1);
    responder.reject("late");
  }
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].value(), 1);

  answers.clear();
  {
    // Destroyed at the end of the block without resolve or reject, it still sends one fixed error,
    // so the page is never left waiting.
    Responder dropped([&answers](Outcome<json> outcome) { answers.push_back(std::move(outcome)); });
  }
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].error(), "the command ended without an answer");
}

}  // namespace
}  // namespace zeku::testing
