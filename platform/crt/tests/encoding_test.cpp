#include <gtest/gtest.h>

#include <cstring>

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

TEST(Encoding, HostNamesTheCodePageCannotSpellComeBackAsTheSameBytes) {
  struct {
    const char* host;
    bool spelled;  // code page 932 has every character: the game sees plain CP932
  } cases[] = {
      {"jürgen", false},
      {"飛空挺", true},
      {"ü日本語ü", false},
      {"Ærøskøbing Ōsaka ß", false},
      {"rocket \xF0\x9F\x9A\x80", false},   // beyond the basic plane
      {"yen \xC2\xA5 wave \xE3\x80\x9C", false},  // the code page maps these one way only
      {"private \xEE\x80\x80", false},      // U+E000: would be a user-defined character
      {"latin1 \xFC\xE9", false},           // not UTF-8: raw bytes
      {"cut \xE6\x97", false},              // a sequence cut short
      {"back\\slash", false},               // a host name may hold a backslash
      {"plain ASCII", true},
  };
  for (const auto& c : cases) {
    std::string game = plat::GamePathFromHost(c.host);
    EXPECT_EQ(plat::HostPath(game.c_str()), c.host) << c.host;
    EXPECT_EQ(game == plat::Utf8ToCp932(c.host), c.spelled || !strchr(c.host, '\\')) << c.host;
    if (c.spelled) {
      EXPECT_EQ(plat::Cp932ToUtf8(game), c.host) << c.host;
    }
    // Only the host's own ASCII is a one-byte character in the game's text: no escape reads
    // as a separator or a letter.
    std::string ascii, hostAscii;
    for (size_t i = 0; i < game.size(); ++i) {
      if (plat::IsCp932LeadByte(uint8_t(game[i])))
        ++i;
      else
        ascii += game[i];
    }
    for (unsigned char b : std::string(c.host))
      if (b < 0x80 && b != '\\') hostAscii += char(b);
    EXPECT_EQ(ascii, hostAscii) << c.host;
  }
  // Text, not a path: the same escapes, and the backslash is the game's own.
  EXPECT_EQ(plat::Cp932ToUtf8(plat::Utf8ToCp932("jürgen \xFC")), "jürgen \xFC");
  EXPECT_EQ(plat::Utf8ToCp932("a\\b"), "a\\b");
  // A user-defined character of the game's own text that is no escape keeps its meaning.
  EXPECT_EQ(plat::Cp932ToUtf8("\xF0\x40"), "\xEE\x80\x80");
  EXPECT_EQ(plat::Cp932ToUtf8("\xF0\x80"), "\xEE\x80\xBF");
}
