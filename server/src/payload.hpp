// Which payload bytes the server will keep. It cannot read an encrypted payload and cannot tell a
// plain space from an encrypted one by the document's name, so it refuses only what no client can
// have written in either kind of space:
// - nothing at all;
// - fewer bytes than the smallest encrypted payload (nonce 12, tag 16 and at least one byte
//   between) that are neither a frame ("zeku", a known format, a non-empty body) nor a whole bare
//   update in Yjs format v1.
// From the smallest encrypted size up every payload is kept: ciphertext is indistinguishable from
// noise, and a refusal of a real edit would block it for ever.
#pragma once

#include <cstddef>
#include <string_view>

namespace zeku::sync {

inline constexpr std::size_t kNonceBytes = 12;
inline constexpr std::size_t kTagBytes = 16;
inline constexpr std::size_t kSmallestSealed = kNonceBytes + 1 + kTagBytes;

bool payload_acceptable(std::string_view bytes);
/** Whether the bytes begin with a whole update in Yjs format v1; bytes after it are allowed, as Yjs allows them. */
bool reads_as_v1_update(std::string_view bytes);

}  // namespace zeku::sync
