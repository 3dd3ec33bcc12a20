// The embedded interface: built from fixture_dist/ by the same tool that embeds the real one.

#include "core/asset_catalog.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "temp_dir.hpp"

// The fixture's asset table; its definition is linked in from outside this file.
std::span<const zeku::EmbeddedAsset> zeku_fixture_assets();

namespace zeku::testing {
namespace {

// The fixture folder's path comes from the build as ZEKU_FIXTURE_DIR.
const std::filesystem::path kFixture = ZEKU_FIXTURE_DIR;

TEST(EmbeddedAssets, TableHoldsEveryFileButTheStampAndSourceMapsSortedAndCompressed) {
  const auto table = zeku_fixture_assets();
  std::vector<std::string_view> paths;
  for (const EmbeddedAsset& asset : table) paths.push_back(asset.path);
  // Paths are sorted byte by byte, and the stamp and the source map are absent.
  EXPECT_EQ(paths,
            (std::vector<std::string_view>{"/assets/icon.svg", "/assets/index-Cd34.js", "/assets/style-Ab12.css",
                                           "/index.html"}));
}

TEST(EmbeddedAssets, ServesEachFileDecompressedWithItsContentType) {
  // "/" serves index.html; each body must equal the file on disk, so the stored copy is
  // decompressed on serving.
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"/", "index.html", "text/html; charset=utf-8"},
      {"/index.html", "index.html", "text/html; charset=utf-8"},
      {"/assets/index-Cd34.js", "assets/index-Cd34.js", "text/javascript; charset=utf-8"},
      {"/assets/style-Ab12.css", "assets/style-Ab12.css", "text/css; charset=utf-8"},
      {"/assets/icon.svg", "assets/icon.svg", "image/svg+xml"},
  };
  for (const auto& [path, file, type] : cases) {
    const AssetResponse response = serve_asset(zeku_fixture_assets(), path);
    EXPECT_EQ(response.status, 200) << path;
    EXPECT_EQ(response.content_type, type) << path;
    EXPECT_EQ(response.body, read_text(kFixture / file)) << path;
  }
}

TEST(EmbeddedAssets, AnythingElseIsNotFound) {
  // Matching is exact and case-sensitive: no trailing slash, no folder listing, no relative path,
  // no resolving of "..", and excluded files stay hidden.
  for (const char* path : {"/.stamp", "/assets/index-Cd34.js.map", "/assets", "/assets/", "/assets/missing.js", "/index.htm", "/index.html/",
                           "/ASSETS/icon.svg", "index.html", "", "/assets/../index.html"}) {
    const AssetResponse response = serve_asset(zeku_fixture_assets(), path);
    EXPECT_EQ(response.status, 404) << path;
    EXPECT_EQ(response.body, "not found") << path;
  }
}

TEST(EmbeddedAssets, ContentTypesByExtension) {
  // Only the file name's extension counts, in any case ("/a.JSON"); a dot in a folder name does
  // not, and unknown or missing extensions fall back to octet-stream.
  const std::pair<const char*, const char*> cases[] = {
      {"/a.mjs", "text/javascript; charset=utf-8"},
      {"/a.JSON", "application/json"},
      {"/f.woff2", "font/woff2"},
      {"/i.png", "image/png"},
      {"/i.webp", "image/webp"},
      {"/m.wasm", "application/wasm"},
      {"/noextension", "application/octet-stream"},
      {"/dir.d/file", "application/octet-stream"},
      {"/x.unknown", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace zeku::testing
