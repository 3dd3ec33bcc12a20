#pragma once
// Answers a request path from an embedded asset table.

#include <span>
#include <string>
#include <string_view>

#include "core/embedded_asset.hpp"

namespace zeku {

struct AssetResponse {
  int status;
  std::string content_type;
  std::string body;
};

// The entry for exactly `path`, or null; the table must be sorted by path.
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table, std::string_view path);

std::string_view content_type_for(std::string_view path);

// "/" answers the document; any other path must name an entry exactly.
AssetResponse serve_asset(std::span<const EmbeddedAsset> table, std::string_view path);

}  // namespace zeku
