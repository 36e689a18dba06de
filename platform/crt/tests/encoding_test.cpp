#include <gtest/gtest.h>

#include "plat.h"

TEST(Encoding, Cp932RoundTripsThroughUtf8) {
  const char cp932[] = "\x83\x65\x83\x4C\x83\x58\x83\x67";  // テキスト
  std::string utf8 = plat::Cp932ToUtf8(cp932);
  EXPECT_EQ(utf8, "テキスト");
  EXPECT_EQ(plat::Utf8ToCp932(utf8), cp932);
  EXPECT_EQ(plat::Cp932CharToUnicode(0x8365), U'テ');
  EXPECT_EQ(plat::Cp932CharToUnicode('A'), U'A');
}

TEST(Encoding, BackslashTrailByteIsNotASeparator) {
  // 表 is 0x95 0x5C in code page 932: its trail byte is the backslash.
  std::string host = plat::HostPath("\x95\x5C\\a.txt");
  EXPECT_EQ(host, "表/a.txt");
}
