// Files opened by game code: code-page-932 and case-folded paths, Windows text mode.
// This program is built as game code, so its string literals are code page 932 and its
// fopen calls take the game's path.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "temp_dir.h"

namespace {

std::string ReadRaw(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

// "line1", a lone CR inside a line, an empty line, and a last line without an ending.
const char kText[] = "line1\r\nab\rcd\r\n\r\nlast";

TEST(TextFile, FgetsFtellFseekAndFeofAgreeOnRawOffsets) {
  TempDir dir;
  ASSERT_TRUE(dir.Write("script.list", kText));
  FILE* f = fopen((dir / "script.list").c_str(), "r");
  ASSERT_NE(f, nullptr);
  char line[64];
  struct {
    const char* text;
    long tell;
  } want[] = {{"line1\n", 7}, {"ab\rcd\n", 14}, {"\n", 16}, {"last", 20}};
  for (const auto& w : want) {
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, w.text);
    EXPECT_EQ(ftell(f), w.tell);
    EXPECT_FALSE(feof(f) && w.tell != 20);
  }
  EXPECT_EQ(fgets(line, sizeof line, f), nullptr);
  EXPECT_TRUE(feof(f));

  // Back to a position ftell gave, and to the start (the script list's rewind).
  ASSERT_EQ(fseek(f, 7, SEEK_SET), 0);
  EXPECT_FALSE(feof(f));
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "ab\rcd\n");
  ASSERT_EQ(fseek(f, -6, SEEK_CUR), 0);
  EXPECT_EQ(ftell(f), 8);
  EXPECT_EQ(fgetc(f), 'b');
  ASSERT_EQ(fseek(f, 0, SEEK_SET), 0);
  EXPECT_EQ(fgetc(f), 'l');

  // fread gives the same translated bytes, fgetc the same characters.
  rewind(f);
  char all[64];
  size_t n = fread(all, 1, sizeof all, f);
  EXPECT_EQ(std::string(all, n), "line1\nab\rcd\n\nlast");
  EXPECT_TRUE(feof(f));
  EXPECT_EQ(ftell(f), 20);
  fseek(f, 5, SEEK_SET);  // on the CR of a CR LF pair
  EXPECT_EQ(fgetc(f), '\n');
  EXPECT_EQ(ftell(f), 7);
  fseek(f, 6, SEEK_SET);  // between CR and LF: the LF alone
  EXPECT_EQ(fgetc(f), '\n');
  EXPECT_EQ(fclose(f), 0);
}

TEST(TextFile, CrLfAcrossTheReadBlockBoundary) {
  // Lines of 8191 characters plus CR LF: pairs fall on and across every 16 KiB boundary.
  std::string raw, translated;
  for (int i = 0; i < 12; ++i) {
    std::string body(8190 + (i % 3), char('a' + i));
    raw += body + "\r\n";
    translated += body + "\n";
  }
  raw += "\r";  // a CR at the very end stays
  translated += "\r";
  TempDir dir;
  ASSERT_TRUE(dir.Write("big.txt", raw));
  FILE* f = fopen((dir / "big.txt").c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string got;
  char buf[1000];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) got.append(buf, n);
  EXPECT_EQ(got, translated);
  EXPECT_EQ(ftell(f), long(raw.size()));
  rewind(f);
  std::string byChar;
  for (int c; (c = fgetc(f)) != EOF;) byChar += char(c);
  EXPECT_EQ(byChar, translated);
  fclose(f);
}

TEST(TextFile, Cp932NamesAndFoldersFoundInAnyCase) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "DATA").c_str(), 0700), 0);
  // Written through the game's fopen too: the CP932 name lands as UTF-8 on disk.
  ASSERT_TRUE(dir.Write("DATA/飛空挺.TXT", "x\r\n"));
  struct stat st;
  EXPECT_EQ(stat((dir.path() + "/DATA/\xe9\xa3\x9b\xe7\xa9\xba\xe6\x8c\xba.TXT").c_str(), &st), 0);

  const std::string game = dir.path() + "\\data\\飛空挺.txt";
  FILE* f = fopen(game.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char line[8];
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "x\n");
  fclose(f);
}

TEST(TextFile, WritingTurnsLfIntoCrLfAndBinaryModeIsUntouched) {
  TempDir dir;
  const std::string path = dir / "out.txt";
  FILE* f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("a\nb", f);
  fprintf(f, "%d\n", 7);
  EXPECT_EQ(ftell(f), 7);
  fclose(f);
  EXPECT_EQ(ReadRaw(path), "a\r\nb7\r\n");

  f = fopen(path.c_str(), "a");
  ASSERT_NE(f, nullptr);
  fputs("z\n", f);
  fclose(f);
  EXPECT_EQ(ReadRaw(path), "a\r\nb7\r\nz\r\n");

  f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[16];
  EXPECT_EQ(fread(buf, 1, sizeof buf, f), 10u);
  EXPECT_EQ(std::string(buf, 3), "a\r\n");
  fclose(f);

  // Read and write on one text stream.
  f = fopen(path.c_str(), "r+");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(fgets(buf, sizeof buf, f), nullptr);
  EXPECT_EQ(fseek(f, 0, SEEK_CUR), 0);
  fputs("Q\n", f);
  fclose(f);
  EXPECT_EQ(ReadRaw(path), "a\r\nQ\r\n\nz\r\n");  // "b7\r" overwritten
}

TEST(TextFile, FailuresReturnNullWithErrno) {
  TempDir dir;
  errno = 0;
  EXPECT_EQ(fopen((dir / "missing.txt").c_str(), "r"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(fopen(dir.path().c_str(), "r"), nullptr) << "a folder is not a file";
  EXPECT_EQ(fopen((dir / "a.txt").c_str(), "q"), nullptr);
  EXPECT_EQ(fopen((dir / "a.txt").c_str(), "rbt"), nullptr);
  EXPECT_EQ(errno, EINVAL);
}

}  // namespace
