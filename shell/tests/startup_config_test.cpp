// The compiled-in window table and the data folders.

#include <gtest/gtest.h>

#include <map>

#include "core/data_dirs.hpp"
#include "core/window_config.hpp"

namespace zeku::testing {
namespace {

// Reads the compiled-in table through configured_windows and checks every field of the entry
// find_main_window returns; ASSERT_TRUE stops the test before main is dereferenced when the result
// holds an error, and prints that error.
TEST(WindowConfig, MainWindowIsDeclared) {
  auto main = find_main_window(configured_windows());
  ASSERT_TRUE(main) << main.error();
  EXPECT_EQ(main->label, "main");
  EXPECT_EQ(main->title, "Zeku");
  EXPECT_EQ(main->url, "zeku://app/index.html");
  EXPECT_EQ((std::pair{main->width, main->height}), (std::pair{1280, 820}));
  EXPECT_EQ((std::pair{main->min_width, main->min_height}), (std::pair{520, 460}));
}

// The table holds a note window with a complete configuration, so the lookup must go by the label
// "main" rather than by position or by the table being non-empty.
TEST(WindowConfig, StartUpFailsWithoutAMainWindow) {
  const WindowConfig others[] = {{"note-1", "zeku://app/index.html", "Zeku", 480, 640, 320, 280}};
  // Both a table without main and an empty span must give the same exact error text, so an empty
  // table needs no separate message.
  for (std::span<const WindowConfig> table : {std::span<const WindowConfig>(others), std::span<const WindowConfig>()}) {
    auto main = find_main_window(table);
    ASSERT_FALSE(main);
    EXPECT_EQ(main.error(), "в конфиге нет окна main");
  }
}

TEST(DataDirs, FollowTheXdgVariablesOrFallBackToTheHomeFolder) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string data, webview, cache;
  } cases[] = {
      {{},
       "/home/u/.local/share/app.zeku.desktop",
       "/home/u/.local/share/app.zeku.desktop/webview",
       "/home/u/.cache/app.zeku.desktop"},
      {{{"XDG_DATA_HOME", "/x/data"}, {"XDG_CACHE_HOME", "/x/cache"}},
       "/x/data/app.zeku.desktop",
       "/x/data/app.zeku.desktop/webview",
       "/x/cache/app.zeku.desktop"},
      // Relative and empty values are ignored, as the XDG rules say.
      {{{"XDG_DATA_HOME", "relative"}, {"XDG_CACHE_HOME", ""}},
       "/home/u/.local/share/app.zeku.desktop",
       "/home/u/.local/share/app.zeku.desktop/webview",
       "/home/u/.cache/app.zeku.desktop"},
  };
  for (const Case& c : cases) {
    // data_dirs takes an environment lookup and a home folder as arguments, so the lambda below
    // (nullopt for names missing from the case's map) and the fixed home /home/u stand in for the
    // real process state.
    const DataDirs dirs = data_dirs(
        [&](const char* name) -> std::optional<std::string> {
          auto it = c.env.find(name);
          return it == c.env.end() ? std::nullopt : std::optional(it->second);
        },
        "/home/u");
    // The webview folder always sits under the data folder, while the cache comes from
    // XDG_CACHE_HOME; with XDG_DATA_HOME=/x/data, data is /x/data/app.zeku.desktop and webview is
    // /x/data/app.zeku.desktop/webview.
    EXPECT_EQ(dirs.data, c.data);
    EXPECT_EQ(dirs.webview_data, c.webview);
    EXPECT_EQ(dirs.webview_cache, c.cache);
  }
}

}  // namespace
}  // namespace zeku::testing
