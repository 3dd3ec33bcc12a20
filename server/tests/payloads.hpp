// Payloads the server keeps, for tests about everything but payload checks: a deflated frame whose
// body the server takes on trust.
#pragma once

#include <string>
#include <string_view>

namespace zeku::sync::test_support {

inline std::string framed(std::string_view body) { return std::string("zeku\x01", 5).append(body); }
/** An acceptable payload of exactly `size` bytes (at least 6), its body filled with `fill`. */
inline std::string payload_of(std::size_t size, char fill = 'x') { return framed(std::string(size - 5, fill)); }

}  // namespace zeku::sync::test_support
