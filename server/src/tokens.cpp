/*
 * Checks presented tokens against SHA-256 digests of the accepted ones, made once at construction,
 * and splits a request target into its path and its percent-decoded token parameter.
 */
#include "tokens.hpp"

#include <openssl/crypto.h>
#include <openssl/sha.h>

namespace zeku::sync {
namespace {

std::array<unsigned char, 32> digest(std::string_view text) {
  std::array<unsigned char, 32> out{};
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out.data());
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A '%' followed by two hex digits becomes one byte and '+' becomes a space; a '%' without two hex
// digits after it, as in "%zz", is copied unchanged.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() + 0 && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else if (text[i] == '+') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

TokenSet::TokenSet(const std::vector<std::string>& tokens) {
  for (const std::string& token : tokens) digests_.push_back(digest(token));
}

std::optional<std::string> TokenSet::check(std::string_view presented) const {
  // An empty presented token is refused before any hashing.
  if (presented.empty()) return std::nullopt;
  const auto candidate = digest(presented);
  int matched = 0;
  // matched only accumulates, so every accepted digest is compared whatever matched earlier.
  for (const auto& accepted : digests_) matched |= CRYPTO_memcmp(candidate.data(), accepted.data(), candidate.size()) == 0;
  if (!matched) return std::nullopt;
  return std::string(kSharedNamespace);
}

std::string_view path_of(std::string_view target) { return target.substr(0, target.find('?')); }

std::string token_from_target(std::string_view target) {
  const auto question = target.find('?');
  if (question == std::string_view::npos) return "";
  std::string_view query = target.substr(question + 1);
  // The fragment is cut off before the pairs are split on '&'.
  query = query.substr(0, query.find('#'));
  while (!query.empty()) {
    const auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    const auto equals = pair.find('=');
    // The key must equal "token" exactly, so "tokens=abc" is skipped; the first match wins, and a
    // bare "token" without '=' yields empty.
    if (pair.substr(0, equals) == "token") return equals == std::string_view::npos ? "" : percent_decode(pair.substr(equals + 1));
    if (amp == std::string_view::npos) break;
    query = query.substr(amp + 1);
  }
  return "";
}

}  // namespace zeku::sync
