/*
 * Tests which byte strings payload_acceptable keeps: recorded updates, bare or behind a frame
 * prefix; framed bodies of known formats; and opaque bytes long enough to count as sealed.
 */
#include "payload.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zeku::sync;

namespace {

std::string from_hex(const std::string& hex) {
  std::string bytes;
  // Reads two hex characters per byte; an odd final character is dropped.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// Updates written by Yjs 13.6 itself (encodeStateAsUpdate and the update event), one per kind of
// content and origin; each must be kept, and none of its shorter beginnings is a whole update.
const std::vector<std::pair<const char*, const char*>> kYjsUpdates = {
    {"an empty document's state", "0000"},
    {"one character", "010107000401026d64016100"},
    {"a deletion", "000107010001"},
    {"a number in a map", "010107012801016d016b017d0100"},
    {"null in a map", "010107022801016d016e017e00"},
    {"a boolean", "010107032801016d0162017800"},
    {"a float", "010107042801016d0166017c3fc0000000"},
    {"an object", "010107052801016d016f017601017875017d0100"},
    {"bytes", "010107062301016d017502010200"},
    {"a nested map", "010107072701016d01790100"},
    {"an element", "010107080701016103017000"},
    {"a sub-document", "010107092901016d01730167760000"},
    {"an embed after an origin", "0101070dc50700070a077b2269223a317d00"},
    {"an item after an origin", "0101070e8807080177016200"},
    {"a large client id", "0101e0a712000401017402686900"},
    {"formatted text", "0103070a86070004626f6c64047472756584070a017886070b04626f6c64046e756c6c00"},
};

}  // namespace

TEST(Payload, EveryKindOfYjsUpdateIsKeptAndNoneOfItsBeginningsReadsAsOne) {
  for (const auto& [name, hex] : kYjsUpdates) {
    const std::string update = from_hex(hex);
    EXPECT_TRUE(reads_as_v1_update(update)) << name;
    EXPECT_TRUE(payload_acceptable(update)) << name;
    // The same update behind the five-byte frame prefix ending in a zero byte must be kept too.
    EXPECT_TRUE(payload_acceptable(std::string("zeku\x00", 5) + update)) << name << " in a raw frame";
    // Every proper prefix, down to the empty one, must fail to read as a whole update.
    for (std::size_t cut = 0; cut < update.size(); ++cut) {
      EXPECT_FALSE(reads_as_v1_update(update.substr(0, cut))) << name << " cut at " << cut;
      // Longer cuts are not checked here, since bytes of kSmallestSealed or more may be kept as
      // sealed whatever they hold.
      if (cut < kSmallestSealed) {
        EXPECT_FALSE(payload_acceptable(update.substr(0, cut))) << name << " cut at " << cut;
      }
    }
  }
}

TEST(Payload, TheRuleForPlainAndSealedBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    bool kept;
  };
  // In these cases a frame needs a known format byte and a non-empty body. Trailing bytes after a
  // readable update are kept, and other bytes are kept only from 29 on. So the frame-like prefix
  // with format byte 9 plus 24 bytes, 29 in all, passes as sealed, while format 3 with three
  // bytes, 8 in all, is refused.
  const std::vector<Case> cases = {
      {"nothing", "", false},
      {"one byte", std::string(1, '\0'), false},
      {"a frame of each known format", std::string("zeku\x01", 5) + "x", true},
      {"a v2 frame", std::string("zeku\x02", 5) + "x", true},
      {"a frame without a body", std::string("zeku\x02", 5), false},
      {"an unknown format", std::string("zeku\x03", 5) + "xyz", false},
      {"an update followed by bytes Yjs ignores", std::string("\x00\x00trailing", 10), true},
      {"the magic with a raw body that is no update", from_hex("7a656b750001"), false},
      {"28 bytes of noise", std::string(28, '\xff'), false},
      {"29 bytes of noise: the smallest sealed payload", std::string(29, '\xff'), true},
      {"sealed bytes that begin like a frame", std::string("zeku\x09", 5) + std::string(24, '\xff'), true},
  };
  for (const Case& c : cases) EXPECT_EQ(payload_acceptable(c.bytes), c.kept) << c.name;
}
