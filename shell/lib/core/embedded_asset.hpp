#pragma once
// One file of the built interface as compiled into the executable.

#include <cstddef>
#include <span>
#include <string_view>

namespace zeku {

struct EmbeddedAsset {
  std::string_view path;  // "/index.html", "/assets/…"
  const unsigned char* compressed;
  std::size_t compressed_size;
  std::size_t size;
};

}  // namespace zeku

// The interface embedded at build time; entries sorted by path.
std::span<const zeku::EmbeddedAsset> zeku_embedded_assets();
