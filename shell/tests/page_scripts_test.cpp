// Scripts injected into pages, and the origin rules for addresses.

#include "core/page_scripts.hpp"

#include <gtest/gtest.h>

#include "core/app_origin.hpp"

namespace zeku::testing {
namespace {

using nlohmann::json;

TEST(PageScripts, MarkerNamesTheWindowAndTheApplication) {
  EXPECT_EQ(shell_marker_script("note-a1"),
            "Object.defineProperty(window, '__ZEKU_SHELL__', {value: Object.freeze("
            R"({"identifier":"app.zeku.desktop","label":"note-a1","platform":"linux","version":"0.9.16"})"
            "), enumerable: true});");
}

TEST(PageScripts, EventDetailCannotBreakOutOfTheScript) {
  const json detail = {{"event", "x"}, {"payload", "a\u2028b\u2029'\"</script>\\"}, {"source", "main"}};
  const std::string script = event_dispatch_script(detail);
  EXPECT_EQ(script,
            "window.dispatchEvent(new CustomEvent('zeku-shell-event', {detail: "
            R"({"event":"x","payload":"a\u2028b\u2029'\"</script>\\","source":"main"})"
            "}));");
  EXPECT_TRUE(std::all_of(script.begin(), script.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

TEST(AppOrigin, ClassifiesNavigation) {
  const std::tuple<std::string, bool, NavigationVerdict> cases[] = {
      {"zeku://app/index.html", false, NavigationVerdict::stay},
      {"zeku://app/index.html?note=1", false, NavigationVerdict::stay},
      {"zeku://app/index.html", true, NavigationVerdict::ignore},
      {"zeku://application/", false, NavigationVerdict::ignore},
      {"https://example.com/", false, NavigationVerdict::open_externally},
      {"HTTP://example.com/", true, NavigationVerdict::open_externally},
      {"mailto:a@example.com", false, NavigationVerdict::open_externally},
      {"file:///etc/passwd", false, NavigationVerdict::ignore},
      {"javascript:alert(1)", false, NavigationVerdict::ignore},
      {"about:blank", false, NavigationVerdict::ignore},
      {"data:text/html,x", true, NavigationVerdict::ignore},
  };
  for (const auto& [uri, new_window, verdict] : cases) {
    EXPECT_EQ(classify_navigation(uri, new_window), verdict) << uri << " new window " << new_window;
  }
}

TEST(AppOrigin, AddressesOfInterfacePaths) {
  EXPECT_EQ(app_address("/index.html?note=n1&noteSession=t").value(), "zeku://app/index.html?note=n1&noteSession=t");
  for (const char* bad : {"", "index.html", "//evil.example/x", "https://example.com/"}) {
    auto address = app_address(bad);
    ASSERT_FALSE(address) << bad;
    EXPECT_EQ(address.error(), "url must be a path of the application, starting with \"/\": " + std::string(bad));
  }
}

}  // namespace
}  // namespace zeku::testing
