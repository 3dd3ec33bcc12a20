/*
 * Converts bytes to padded base64 text and back with one shared 64-character alphabet. The decoder
 * uses a 256-entry reverse table built at compile time. It refuses any text that is not whole
 * quartets of alphabet characters with padding only at the very end.
 */
#include "base64.hpp"

#include <array>
#include <cstdint>

namespace zeku::sync {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every byte outside the alphabet, '=' included, maps to -1, so decoding handles padding on its
// own and rejects anything else by its negative entry.
constexpr std::array<int, 256> make_lookup() {
  std::array<int, 256> table{};
  for (int& entry : table) entry = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}
constexpr auto kLookup = make_lookup();

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t triple = (std::uint32_t(std::uint8_t(bytes[i])) << 16) | (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) |
                                 std::uint8_t(bytes[i + 2]);
    out += kAlphabet[(triple >> 18) & 63];
    out += kAlphabet[(triple >> 12) & 63];
    out += kAlphabet[(triple >> 6) & 63];
    out += kAlphabet[triple & 63];
  }
  // One byte left gives two characters and "==", two bytes give three and "=": "M" (0x4D) makes
  // triple 0x4D0000, whose top two sextets 19 and 16 yield "TQ==".
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t triple = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    if (rest == 2) triple |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
    out += kAlphabet[(triple >> 18) & 63];
    out += kAlphabet[(triple >> 12) & 63];
    out += rest == 2 ? kAlphabet[(triple >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::size_t base64_decoded_size(std::string_view text) {
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') ++padding;
  if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
  // Example: "TQ==" gives 4 / 4 * 3 - 2 = 1 byte.
  return text.size() / 4 * 3 - padding;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(base64_decoded_size(text));
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int values[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // '=' counts as padding only in the last two places of the final quartet; anywhere else it
      // reaches the lookup and fails.
      if (c == '=' && last && k >= 2) {
        values[k] = 0;
        ++padding;
        continue;
      }
      if (padding > 0) return std::nullopt;  // a character after padding
      values[k] = kLookup[static_cast<unsigned char>(c)];
      if (values[k] < 0) return std::nullopt;
    }
    const std::uint32_t triple = (std::uint32_t(values[0]) << 18) | (std::uint32_t(values[1]) << 12) | (std::uint32_t(values[2]) << 6) |
                                 std::uint32_t(values[3]);
    out += static_cast<char>((triple >> 16) & 255);
    if (padding < 2) out += static_cast<char>((triple >> 8) & 255);
    if (padding < 1) out += static_cast<char>(triple & 255);
  }
  return out;
}

}  // namespace zeku::sync
