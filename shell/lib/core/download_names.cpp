#include "core/download_names.hpp"

#include <algorithm>

namespace zeku {

namespace {

constexpr std::size_t kMaxNameBytes = 255;
// A longer "extension" is treated as part of the name, so a numbered copy always fits.
constexpr std::size_t kMaxExtensionBytes = 32;

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where the extension starts: the last dot that is not the first character.
std::size_t extension_start(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot > kMaxExtensionBytes) return name.size();
  return dot;
}

// Cuts the stem so the whole name fits, never in the middle of a UTF-8 sequence. `tail` is
// short by construction.
std::string fit(std::string_view stem, const std::string& tail) {
  if (stem.size() + tail.size() <= kMaxNameBytes) return std::string(stem) + tail;
  std::size_t keep = kMaxNameBytes - tail.size();
  while (keep > 0 && is_continuation(stem[keep])) --keep;
  return std::string(stem.substr(0, keep)) + tail;
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  const auto slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (char c : suggested) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) name += c;
  }
  const auto first = name.find_first_not_of(". ");
  name = first == std::string::npos ? std::string() : name.substr(first);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) return "download";
  const std::size_t ext = extension_start(name);
  return fit(std::string_view(name).substr(0, ext), name.substr(ext));
}

std::string unique_download_name(std::string_view name, const std::function<bool(const std::string&)>& taken) {
  std::string candidate(name);
  const std::size_t ext = extension_start(name);
  for (int copy = 1; taken(candidate); ++copy) {
    candidate = fit(name.substr(0, ext), " (" + std::to_string(copy) + ")" + std::string(name.substr(ext)));
  }
  return candidate;
}

}  // namespace zeku
