/*
 * Answers request paths from a table of Brotli-compressed embedded assets. A binary search finds
 * the exact entry, which is then decompressed to its recorded size. Its content type is taken from
 * the path's extension. A missing entry gives 404, and a decompression failure or size mismatch
 * gives 500.
 */
#include "core/asset_catalog.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace zeku {

namespace {

constexpr std::string_view kDocumentPath = "/index.html";

// The table is searched linearly. Its extensions must be lower case, because the comparison
// lower-cases only the path's side; ".PNG" therefore maps to image/png.
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kContentTypes{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".otf", "font/otf"},
    {".wasm", "application/wasm"},
    {".txt", "text/plain; charset=utf-8"},
}};

AssetResponse not_found() { return {404, "text/plain; charset=utf-8", "not found"}; }

}  // namespace

const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table, std::string_view path) {
  // lower_bound needs the table sorted by path. The equality check afterwards rejects a mere
  // neighbour, so "/app.js" never returns "/app.json".
  auto it = std::lower_bound(table.begin(), table.end(), path,
                             [](const EmbeddedAsset& asset, std::string_view key) { return asset.path < key; });
  return it != table.end() && it->path == path ? &*it : nullptr;
}

std::string_view content_type_for(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // The dot must come after the last slash, so "/v1.2/readme" has no extension. Only the last
  // extension counts, so "/a.tar.gz" looks up ".gz" and falls back to octet-stream.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    const std::string_view extension = path.substr(dot);
    for (const auto& [known, type] : kContentTypes) {
      if (std::equal(known.begin(), known.end(), extension.begin(), extension.end(),
                     [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); })) {
        return type;
      }
    }
  }
  return "application/octet-stream";
}

AssetResponse serve_asset(std::span<const EmbeddedAsset> table, std::string_view path) {
  const EmbeddedAsset* asset = find_asset(table, path == "/" ? kDocumentPath : path);
  if (asset == nullptr) return not_found();

  // The body is sized from the recorded length. `decoded` carries that capacity in and the written
  // length out, so a shorter output still fails the size check.
  std::string body(asset->size, '\0');
  std::size_t decoded = body.size();
  const auto result = BrotliDecoderDecompress(asset->compressed_size, asset->compressed, &decoded,
                                              reinterpret_cast<uint8_t*>(body.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset->size) {
    return {500, "text/plain; charset=utf-8", "damaged embedded asset"};
  }
  // The type comes from the entry's own path, so "/" is served with the document's HTML type.
  return {200, std::string(content_type_for(asset->path)), std::move(body)};
}

}  // namespace zeku
