// The accepted tokens. A presented token is compared with every accepted one through fixed-length
// digests, in constant time and without stopping at the first match, so timing tells nothing about
// how much of a guess was right.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeku::sync {

class TokenSet {
 public:
  explicit TokenSet(const std::vector<std::string>& tokens);
  /** The namespace the token opens, or nothing. Shared tokens all open the one self-hosted namespace. */
  std::optional<std::string> check(std::string_view presented) const;

 private:
  std::vector<std::array<unsigned char, 32>> digests_;
};

/** The `token` query parameter of a request target, percent-decoded; empty when absent. */
std::string token_from_target(std::string_view target);
/** The path of a request target, without its query. */
std::string_view path_of(std::string_view target);

inline constexpr const char* kSharedNamespace = "shared";

}  // namespace zeku::sync
