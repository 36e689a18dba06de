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

#include <sys/stat.h>

#include "temp_dir.h"

TEST(Encoding, HostPathFoldsCaseOnlyWhereTheSpellingIsMissing) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "DATA").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir / "DATA/bitmap").c_str(), 0700), 0);
  ASSERT_TRUE(dir.Write("DATA/bitmap/Title.PNG", ""));
  ASSERT_TRUE(dir.Write("DATA/bitmap/title.png", ""));  // two spellings of one name
  const std::string d = dir.path();
  struct {
    std::string game, host;
  } cases[] = {
      {d + "\\data\\BITMAP\\title.png", d + "/DATA/bitmap/title.png"},  // exact file kept
      {d + "\\data\\BITMAP\\TITLE.png", d + "/DATA/bitmap/Title.PNG"},  // smallest spelling
      {d + "/Data/new.txt", d + "/DATA/new.txt"},        // a file to create keeps its name
      {d + "/data/nothing/more.x", d + "/DATA/nothing/more.x"},  // the rest as spelled
      {d + "/data/", d + "/DATA/"},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::HostPath(c.game.c_str()), c.host) << c.game;
  EXPECT_EQ(plat::HostPath(nullptr), "");
}
