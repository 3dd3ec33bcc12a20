// Commands whose answer on this platform is fixed.

#include <gtest/gtest.h>

#include "fake_host.hpp"

namespace zeku::testing {
namespace {

using nlohmann::json;

// Each command resolves with the value fixed for this platform. biometric_save reports not ok even
// with a full set of arguments, and the closing check shows that the data folder is never created.
TEST(FixedAnswers, ResolveWithTheirLinuxValues) {
  Harness harness;
  const std::tuple<std::string, json, json> cases[] = {
      {"portable_info", json::object(), nullptr},
      {"portable_started", json::object(), nullptr},
      {"biometric_state", json::object(), json::parse(R"({"available": false, "slots": []})")},
      {"biometric_save",
       {{"slot", "vault"}, {"secret", "s3cret"}, {"reason", "set up fingerprint unlock"}, {"cancel", "Use password"}},
       json::parse(R"({"ok": false, "value": "none"})")},
      {"native_paste", json::object(), false},
      {"paint_title_bar", {{"dark", true}}, nullptr},
      {"title_bar_double_click", json::object(), nullptr},
      {"app.version", json::object(), "0.9.16"},
      {"app.identifier", json::object(), "app.zeku.desktop"},
      {"app.name", json::object(), "Zeku"},
  };
  for (const auto& [cmd, args, expected] : cases) {
    auto answer = harness.call(cmd, args);
    ASSERT_TRUE(answer) << cmd << ": " << answer.error();
    EXPECT_EQ(answer.value(), expected) << cmd;
  }
  // Saving keeps nothing anywhere.
  EXPECT_FALSE(std::filesystem::exists(harness.data_dir()));
}

// portable_update rejects with a fixed message even when both a URL and a signature are given.
TEST(FixedAnswers, PortableUpdateRejects) {
  Harness harness;
  auto answer = harness.call("portable_update", {{"url", "https://example.com/z"}, {"signature", "sig"}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "not a portable build");
}

// With from_window_view false, both title bar commands reject with the webview message, even
// though the dark argument is valid.
TEST(FixedAnswers, TitleBarCommandsNeedTheWindowsOwnWebView) {
  Harness harness;
  Context context = harness.context();
  context.from_window_view = false;
  for (const char* cmd : {"paint_title_bar", "title_bar_double_click"}) {
    auto answer = harness.send({{"cmd", cmd}, {"args", {{"dark", false}}}}, context);
    ASSERT_FALSE(answer) << cmd;
    EXPECT_EQ(answer.error(), "current webview is not a WebviewWindow") << cmd;
  }
}

}  // namespace
}  // namespace zeku::testing
