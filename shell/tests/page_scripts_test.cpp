// Scripts injected into pages, and the origin rules for addresses.

#include "core/page_scripts.hpp"

#include <gtest/gtest.h>

#include "core/app_origin.hpp"

namespace zeku::testing {
namespace {

using nlohmann::json;

TEST(PageScripts, MarkerNamesTheWindowAndTheApplication) {
  // Expects the exact text: the object is frozen, and defineProperty without writable or
  // configurable leaves the property fixed, so a page script can change neither.
  EXPECT_EQ(shell_marker_script("note-a1"),
            "Object.defineProperty(window, '__ZEKU_SHELL__', {value: Object.freeze("
            R"({"identifier":"app.zeku.desktop","label":"note-a1","platform":"linux","version":"0.9.16"})"
            "), enumerable: true});");
}

TEST(PageScripts, EventDetailCannotBreakOutOfTheScript) {
  // The payload holds U+2028, U+2029, both quotes, a closing script tag and a backslash; the
  // expected script keeps the line separators and quote and backslash as escapes, and the final
  // check requires every byte to be ASCII.
  const json detail = {{"event", "x"}, {"payload", "a\u2028b\u2029'\"</script>\\"}, {"source", "main"}};
  const std::string script = event_dispatch_script(detail);
  EXPECT_EQ(script,
            "window.dispatchEvent(new CustomEvent('zeku-shell-event', {detail: "
            R"({"event":"x","payload":"a\u2028b\u2029'\"</script>\\","source":"main"})"
            "}));");
  EXPECT_TRUE(std::all_of(script.begin(), script.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

TEST(AppOrigin, ClassifiesNavigation) {
  // Each case gives the address, whether it asks for a new window, whether a user gesture started
  // it, and the verdict. Schemes match in any case (HTTP, BLOB), while the host must be exactly
  // app. App pages stay unless a new window is asked for; external addresses open only after a
  // gesture; blob addresses download only from the app origin, gesture or not.
  struct Case {
    std::string uri;
    bool new_window;
    bool user_gesture;
    NavigationVerdict verdict;
  } cases[] = {
      {"zeku://app/index.html", false, false, NavigationVerdict::stay},
      {"zeku://app/index.html?note=1", false, false, NavigationVerdict::stay},
      {"zeku://app/index.html", true, true, NavigationVerdict::ignore},
      {"zeku://application/", false, true, NavigationVerdict::ignore},
      {"https://example.com/", false, true, NavigationVerdict::open_externally},
      {"HTTP://example.com/", true, true, NavigationVerdict::open_externally},
      {"mailto:a@example.com", false, true, NavigationVerdict::open_externally},
      // A script navigating on its own never reaches the system's programs.
      {"https://example.com/", false, false, NavigationVerdict::ignore},
      {"https://example.com/", true, false, NavigationVerdict::ignore},
      {"mailto:a@example.com", false, false, NavigationVerdict::ignore},
      {"mailto:a@example.com?attach=/etc/passwd", false, true, NavigationVerdict::ignore},
      {"file:///etc/passwd", false, true, NavigationVerdict::ignore},
      {"javascript:alert(1)", false, true, NavigationVerdict::ignore},
      {"about:blank", false, true, NavigationVerdict::ignore},
      {"data:text/html,x", true, true, NavigationVerdict::ignore},
      // The interface's own files are saved, with or without a fresh click; nobody else's are.
      {"blob:zeku://app/4f0c6f2e-1b1a-4bb5-9f6e-1d2a3b4c5d6e", false, false, NavigationVerdict::download},
      {"BLOB:zeku://app/x", true, true, NavigationVerdict::download},
      {"blob:zeku://application/x", false, true, NavigationVerdict::ignore},
      {"blob:https://example.com/x", false, true, NavigationVerdict::ignore},
      {"blob:null/x", false, true, NavigationVerdict::ignore},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classify_navigation(c.uri, c.new_window, c.user_gesture), c.verdict)
        << c.uri << " new window " << c.new_window << " gesture " << c.user_gesture;
  }
}

TEST(AppOrigin, MailAddressesCarryOnlyMessageFields) {
  // Mail addresses pass only with no query or with subject, cc, bcc and body fields, names in any
  // case and judged after percent decoding. Other names, a field without "=", an empty field, a
  // line break, and extra separators (";", "?", "#", an encoded "?" in the address) are all
  // refused.
  const std::pair<const char*, bool> cases[] = {
      {"mailto:a@example.com", true},
      {"mailto:", true},
      {"mailto:a@example.com?", true},
      {"mailto:a@example.com?subject=attach&body=attachment", true},
      {"MAILTO:a@example.com?Subject=Hi%20there&CC=b@example.com&bcc=c@example.com&body=line%0Aline", true},
      {"mailto:a@example.com?su%62ject=x", true},
      {"mailto:a@example.com?attach=/etc/passwd", false},
      {"MAILTO:a@example.com?subject=x&Attachment=~/.ssh/id_rsa", false},
      {"mailto:a@example.com?%61ttach=/etc/shadow", false},
      {"mailto:a@example.com?body=x&ATTACH", false},
      // Further fields behind other separators some mail programs accept.
      {"mailto:a@example.com?;attach=/etc/passwd", false},
      {"mailto:a@example.com?subject=a;attach=/etc/passwd", false},
      {"mailto:a@example.com?subject=a?attach=/etc/passwd", false},
      {"mailto:a@example.com?subject=a#&attach=/etc/passwd", false},
      {"mailto:a@example.com%3Fattach=/etc/passwd", false},
      // Fields the link has no need of, and fields that are not name=value.
      {"mailto:a@example.com?to=b@example.com", false},
      {"mailto:a@example.com?x-mailer=1", false},
      {"mailto:a@example.com?subject", false},
      {"mailto:a@example.com?subject=a&&body=b", false},
      {"mailto:a@example.com?subject=a\nattach=x", false},
  };
  for (const auto& [uri, plain] : cases) {
    // Both functions must agree on every mail case, so a mail address with a refused field is not
    // external either.
    EXPECT_EQ(is_plain_mail_address(uri), plain) << uri;
    EXPECT_EQ(is_external_address(uri), plain) << uri;
  }
}

TEST(AppOrigin, AddressesOfInterfacePaths) {
  // A path starting with one slash gets the app origin prefixed and keeps its query; an empty or
  // relative path, "//" with a host after it, or a full address is refused with the same message
  // followed by the input.
  EXPECT_EQ(app_address("/index.html?note=n1&noteSession=t").value(), "zeku://app/index.html?note=n1&noteSession=t");
  for (const char* bad : {"", "index.html", "//evil.example/x", "https://example.com/"}) {
    auto address = app_address(bad);
    ASSERT_FALSE(address) << bad;
    EXPECT_EQ(address.error(), "url must be a path of the application, starting with \"/\": " + std::string(bad));
  }
}

}  // namespace
}  // namespace zeku::testing
