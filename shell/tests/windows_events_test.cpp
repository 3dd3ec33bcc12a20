// Windows, events, opener and process commands against the scripted host.

#include <gtest/gtest.h>

#include "core/approved_folders.hpp"
#include "fake_host.hpp"

namespace zeku::testing {
namespace {

using nlohmann::json;

TEST(Windows, CreatingANoteWindow) {
  Harness harness;
  auto answer = harness.call("webview.create_webview_window", {{"label", "note-01H:x/y_z-1"},
                                                               {"url", "/index.html?note=01H"},
                                                               {"title", "Plans"},
                                                               {"width", 480},
                                                               {"height", 640},
                                                               {"min_width", 320},
                                                               {"min_height", 280}});
  ASSERT_TRUE(answer) << answer.error();
  // opened_windows records each request the host received, so exactly one entry means the command
  // opened one window.
  ASSERT_EQ(harness.host.opened_windows.size(), 1u);
  const WindowSettings& settings = harness.host.opened_windows[0];
  EXPECT_EQ(settings.url, "zeku://app/index.html?note=01H");
  EXPECT_EQ(std::tie(settings.label, settings.title), std::tie("note-01H:x/y_z-1", "Plans"));
  EXPECT_EQ((std::vector{settings.width, settings.height, settings.min_width, settings.min_height}),
            (std::vector{480, 640, 320, 280}));
  // The list is compared as an ordered array, so main comes before the new note window.
  EXPECT_EQ(harness.call("window.get_all_windows").value(), json({"main", "note-01H:x/y_z-1"}));
}

TEST(Windows, CreatingRefusals) {
  Harness harness;
  // note-1 is created first so the duplicate-label case below has a window to collide with.
  ASSERT_TRUE(harness.call("webview.create_webview_window", {{"label", "note-1"}, {"url", "/index.html"}}));
  // Labels need note- plus at least one letter, digit, _, /, : or -, so main, bare note- and a
  // space all fail; urls must start with "/"; sizes must lie between 1 and 100000.
  const std::pair<json, std::string> cases[] = {
      {{{"label", "main"}, {"url", "/"}},
       "invalid window label main: expected note- followed by letters, digits, _, /, : or -"},
      {{{"label", "note-"}, {"url", "/"}},
       "invalid window label note-: expected note- followed by letters, digits, _, /, : or -"},
      {{{"label", "note-a b"}, {"url", "/"}},
       "invalid window label note-a b: expected note- followed by letters, digits, _, /, : or -"},
      {{{"label", "note-1"}, {"url", "/"}}, "a window labelled note-1 already exists"},
      {{{"label", "note-2"}, {"url", "https://example.com/"}},
       "url must be a path of the application, starting with \"/\": https://example.com/"},
      {{{"label", "note-2"}, {"url", "/"}, {"width", -5}}, "argument width must be a size between 1 and 100000"},
  };
  // The same harness serves every case, so the later note-2 cases failing on url and width, not as
  // duplicates, also shows that a refused call creates no window.
  for (const auto& [args, error] : cases) {
    auto answer = harness.call("webview.create_webview_window", args);
    ASSERT_FALSE(answer) << args;
    EXPECT_EQ(answer.error(), error) << args;
  }
}

// The third argument of call is the sender's label; without it the sender is main, which is why
// set_always_on_top changes main but not note-1.
TEST(Windows, CommandsActOnTheSenderUnlessALabelIsGiven) {
  Harness harness;
  ASSERT_TRUE(harness.call("webview.create_webview_window", {{"label", "note-1"}, {"url", "/"}, {"title", "N"}}));
  ASSERT_TRUE(harness.call("window.set_title", {{"title", "Renamed"}}, "note-1"));
  EXPECT_EQ(harness.host.window("note-1").window_title, "Renamed");
  // An explicit label overrides the sender: asked from note-1, the title of main comes back as
  // "Zeku".
  EXPECT_EQ(harness.call("window.title", {{"label", "main"}}, "note-1").value(), "Zeku");
  ASSERT_TRUE(harness.call("window.set_always_on_top", {{"value", true}}));
  EXPECT_EQ(harness.call("window.is_always_on_top").value(), true);
  EXPECT_EQ(harness.call("window.is_always_on_top", {{"label", "note-1"}}).value(), false);
  // Main reports its configured 1280x820 size, and the scripted host gives a scale factor of 1.
  EXPECT_EQ(harness.call("window.inner_size").value(), json::parse(R"({"width": 1280, "height": 820})"));
  EXPECT_EQ(harness.call("window.scale_factor").value(), 1);

  // Queries and actions alike report an unknown label with the same message.
  for (const char* cmd : {"window.title", "window.set_focus", "window.inner_size", "window.start_dragging"}) {
    auto answer = harness.call(cmd, {{"label", "note-404"}});
    ASSERT_FALSE(answer) << cmd;
    EXPECT_EQ(answer.error(), "no window labelled note-404") << cmd;
  }
}

// emit delivers to every window, the sender included, and adds the sender's label as source;
// emit_to delivers only to its target and fills a missing payload with null.
TEST(Events, EmitReachesEveryWindowAndEmitToOnlyItsTarget) {
  Harness harness;
  ASSERT_TRUE(harness.call("webview.create_webview_window", {{"label", "note-1"}, {"url", "/"}}));
  ASSERT_TRUE(harness.call("event.emit", {{"event", "saved"}, {"payload", {{"id", 3}}}}, "note-1"));
  const json saved = {{"event", "saved"}, {"payload", {{"id", 3}}}, {"source", "note-1"}};
  EXPECT_EQ(harness.host.window("main").events, std::vector<json>{saved});
  EXPECT_EQ(harness.host.window("note-1").events, std::vector<json>{saved});

  ASSERT_TRUE(harness.call("event.emit_to", {{"target", "note-1"}, {"event", "ping"}}));
  const json ping = {{"event", "ping"}, {"payload", nullptr}, {"source", "main"}};
  EXPECT_EQ(harness.host.window("note-1").events.back(), ping);
  // main still holds just the saved event, so ping did not reach it.
  EXPECT_EQ(harness.host.window("main").events.size(), 1u);

  // An unknown target gets the same message as the window commands.
  auto unknown = harness.call("event.emit_to", {{"target", "note-9"}, {"event", "ping"}});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "no window labelled note-9");
}

TEST(Opener, OnlyWebAndMailAddressesAreOpened) {
  Harness harness;
  // The gesture flag is set so only the scheme rule is under test here.
  harness.user_gesture = true;
  for (const char* url : {"https://example.com/a", "http://localhost:8080/", "mailto:me@example.com"}) {
    EXPECT_TRUE(harness.call("opener.open_url", {{"url", url}})) << url;
  }
  // The app's own zeku scheme, file, javascript, ftp and bare paths all get one message, and
  // opened_uris shows only the accepted addresses reached the host, in call order.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "zeku://app/index.html", "ftp://x/", "/tmp"}) {
    auto answer = harness.call("opener.open_url", {{"url", url}});
    ASSERT_FALSE(answer) << url;
    EXPECT_EQ(answer.error(), "only http, https and mailto addresses can be opened") << url;
  }
  EXPECT_EQ(harness.host.opened_uris,
            (std::vector<std::string>{"https://example.com/a", "http://localhost:8080/", "mailto:me@example.com"}));
}

TEST(Opener, MailAddressesCarryOnlyMessageFields) {
  Harness harness;
  harness.user_gesture = true;
  // Extra fields are refused whether they follow &, ; or a second ?, and none of these calls
  // reaches the host.
  for (const char* url : {"mailto:a@example.com?subject=x&attach=/etc/passwd", "mailto:a@example.com?;attach=/etc/passwd",
                          "mailto:a@example.com?subject=a?attach=/etc/passwd"}) {
    auto answer = harness.call("opener.open_url", {{"url", url}});
    ASSERT_FALSE(answer) << url;
    EXPECT_EQ(answer.error(), "mailto addresses may carry only subject, body, cc and bcc") << url;
  }
  EXPECT_TRUE(harness.host.opened_uris.empty());
}

TEST(Opener, OpensOnlyWhileAPersonsInputIsFresh) {
  Harness harness;
  // Without a user gesture the call fails before the host is asked to open anything.
  auto answer = harness.call("opener.open_url", {{"url", "https://example.com/by-script"}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "addresses open only from a person's click or key press");
  EXPECT_TRUE(harness.host.opened_uris.empty());
  harness.user_gesture = true;
  EXPECT_TRUE(harness.call("opener.open_url", {{"url", "https://example.com/clicked"}}));
  EXPECT_EQ(harness.host.opened_uris, std::vector<std::string>{"https://example.com/clicked"});
}

TEST(Opener, RevealsOnlyExistingItemsInsideAllowedFolders) {
  Harness harness;
  const auto folder = harness.temp / "backups";
  std::filesystem::create_directories(folder / "sub");
  const auto outside = harness.temp.path().string();
  // Before any folder is approved, even the test's own temporary root is refused.
  EXPECT_EQ(harness.call("opener.reveal_item_in_dir", {{"path", outside}}).error(),
            "path is outside the allowed folders: " + outside);

  // Reveal succeeds only after the folder is both stored in backup-folders.json and passed to
  // allow_folder; the temporary root, its parent, stays refused afterwards.
  ASSERT_TRUE(approve_folder(harness.data_dir() / "backup-folders.json", folder.string()));
  ASSERT_TRUE(harness.call("allow_folder", {{"path", folder.string()}}));
  EXPECT_TRUE(harness.call("opener.reveal_item_in_dir", {{"path", folder.string()}}));
  EXPECT_TRUE(harness.call("opener.reveal_item_in_dir", {{"path", (folder / "sub").string()}}));
  EXPECT_EQ(harness.call("opener.reveal_item_in_dir", {{"path", outside}}).error(),
            "path is outside the allowed folders: " + outside);
  // A path leaving the folder through ".." gets the outside error, not the missing-item error,
  // even though it does not exist.
  EXPECT_EQ(harness.call("opener.reveal_item_in_dir", {{"path", (folder / ".." / "x").string()}}).error(),
            "path is outside the allowed folders: " + (folder / ".." / "x").string());
  EXPECT_EQ(harness.call("opener.reveal_item_in_dir", {{"path", "relative"}}).error(),
            "path is not absolute: relative");
  // A missing item inside an allowed folder gets the system's message for a missing entry.
  EXPECT_EQ(harness.call("opener.reveal_item_in_dir", {{"path", (folder / "none").string()}}).error(),
            "No such file or directory");
  // Only the two successful reveals reached the host.
  EXPECT_EQ(harness.host.revealed, (std::vector<std::string>{folder.string(), (folder / "sub").string()}));
}

TEST(Dialogs, AnswersComeFromTheHostAndGrantNothing) {
  Harness harness;
  // The dialog returns whatever next_choice holds; choosing a folder this way adds nothing to
  // scope, and with no choice the answer is null.
  harness.host.next_choice = harness.temp.path().string();
  EXPECT_EQ(harness.call("dialog.open", {{"title", "Open"}, {"directory", true}}).value(),
            harness.temp.path().string());
  EXPECT_TRUE(harness.scope.allowed().empty());
  harness.host.next_choice.reset();
  EXPECT_TRUE(harness.call("dialog.open").value().is_null());

  harness.host.confirm_answer = true;
  EXPECT_EQ(harness.call("dialog.confirm", {{"message", "Delete?"}}).value(), true);
  EXPECT_TRUE(harness.call("dialog.message", {{"message", "Done"}, {"kind", "warning"}}).value().is_null());
  // kind accepts only info, warning and error.
  EXPECT_EQ(harness.call("dialog.message", {{"message", "Done"}, {"kind", "loud"}}).error(),
            "argument kind must be \"info\", \"warning\" or \"error\"");
}

TEST(Clipboard, MissingTextReadsAsEmpty) {
  Harness harness;
  // An empty clipboard reads as "" rather than null, and non-ASCII text comes back unchanged.
  EXPECT_EQ(harness.call("clipboard.read_text").value(), "");
  ASSERT_TRUE(harness.call("clipboard.write_text", {{"text", "копия"}}));
  EXPECT_EQ(harness.call("clipboard.read_text").value(), "копия");
}

TEST(Process, ExitPassesItsCode) {
  Harness harness;
  ASSERT_TRUE(harness.call("process.exit", {{"code", 3}}));
  EXPECT_EQ(harness.host.exit_code, 3);
  // Without a code argument, exit passes 0.
  ASSERT_TRUE(harness.call("process.exit"));
  EXPECT_EQ(harness.host.exit_code, 0);
  // A fractional code is refused, and exit_code stays at 0.
  EXPECT_EQ(harness.call("process.exit", {{"code", 1.5}}).error(), "argument code must be an integer");
  EXPECT_EQ(harness.host.exit_code, 0);
  ASSERT_TRUE(harness.call("process.restart"));
  EXPECT_TRUE(harness.host.restarted);
}

}  // namespace
}  // namespace zeku::testing
