// Standard padded base64, as payloads travel: decoding is strict, so a malformed payload is refused
// instead of being stored as something else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zeku::sync {

std::string base64_encode(std::string_view bytes);
std::optional<std::string> base64_decode(std::string_view text);
/** The length of the base64 text of `bytes` bytes. */
constexpr std::size_t base64_encoded_size(std::size_t bytes) { return (bytes + 2) / 3 * 4; }
/** The decoded length of well-formed base64 text, without decoding it. */
std::size_t base64_decoded_size(std::string_view text);

}  // namespace zeku::sync
