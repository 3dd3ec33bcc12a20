/*
 * Checks base64 against known encodings, round trips, and strict refusal of missing or misplaced
 * padding, another alphabet and whitespace.
 */
#include <gtest/gtest.h>

#include "base64.hpp"

using namespace zeku::sync;

TEST(Base64, RoundTripsEveryLengthAndByte) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) {
    // The input grows by one byte per pass, so every length below 300 is round-tripped, with byte
    // values spread by the factor 7.
    bytes.push_back(static_cast<char>(i * 7));
    const std::string text = base64_encode(bytes);
    EXPECT_EQ(base64_decoded_size(text), bytes.size());
    ASSERT_EQ(base64_decode(text), bytes);
  }
}

TEST(Base64, KnownValues) {
  EXPECT_EQ(base64_encode(""), "");
  EXPECT_EQ(base64_encode("f"), "Zg==");
  EXPECT_EQ(base64_encode("fo"), "Zm8=");
  EXPECT_EQ(base64_encode("foo"), "Zm9v");
  EXPECT_EQ(base64_encode("\xfb\xff"), "+/8=");
}

TEST(Base64, RefusesWhatIsNotStrictPaddedBase64) {
  for (const char* text : {"Zg", "Zg=", "Z===", "Zm9v\n", "Zm-v", "Zm_v", "Zg==Zg==", "=Zg=", "Z=g="}) {
    EXPECT_FALSE(base64_decode(text).has_value()) << text;
  }
}
