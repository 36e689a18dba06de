// The settings reader on small files.
#include <gtest/gtest.h>

#include <string>

#include "../../../crt/tests/temp_dir.h"
#include "windows.h"

namespace {

// CRLF line ends, comments, blanks around names and values, mixed case, quotes, numbers,
// a repeated section and key, and a line that is no entry.
const char kIni[] =
    "; window settings\r\n"
    "[TITLE]\r\n"
    "title = Starglade  \r\n"
    "quoted=\"  spaced out  \"\r\n"
    "single='x'\r\n"
    "half=\"open\r\n"
    "empty=\r\n"
    "\r\n"
    "  [ Window_Size ]  \r\n"
    "  Width=800\r\n"
    "height = 600px\r\n"
    "neg=-12\r\n"
    "hex=0x1F\r\n"
    "word=abc\r\n"
    "not an entry\r\n"
    "  ; indented comment=1\r\n"
    "width=1024\r\n"
    "[title]\r\n"
    "title=second section\r\n";

// One call and its two outcomes: size is passed as nSize and result is the returned length without
// the terminator. In the row with size 5, "Starglade" comes back as "Star" with result 4.
struct StringCase {
  const char* section;
  const char* key;
  const char* def;
  DWORD size;
  const char* want;
  DWORD result;
};

TEST(Profile, StringsFromATableOfKeys) {
  TempDir dir;
  ASSERT_TRUE(dir.Write("InitApp.ini", kIni));
  const std::string file = dir / "InitApp.ini";
  const StringCase cases[] = {
      {"TITLE", "title", "", 128, "Starglade", 9},
      {"title", "TITLE", "", 128, "Starglade", 9},            // case-insensitive
      {"TITLE", "quoted", "", 128, "  spaced out  ", 14},     // one pair of quotes off
      {"TITLE", "single", "", 128, "x", 1},
      {"TITLE", "half", "", 128, "\"open", 5},                // no pair: kept
      {"TITLE", "empty", "dflt", 128, "", 0},                 // present but empty
      {"WINDOW_SIZE", "width", "", 128, "800", 3},            // first entry wins
      {"window_size", "height", "", 128, "600px", 5},
      {"WINDOW_SIZE", "not an entry", "d", 128, "d", 1},
      {"WINDOW_SIZE", "; indented comment", "d", 128, "d", 1},
      {"ICON", "icon", "", 128, "", 0},                        // missing section
      {"TITLE", "nothing", "fallback  ", 128, "fallback", 8},  // default trimmed
      {"TITLE", "nothing", nullptr, 128, "", 0},
      {"TITLE", "title", "", 5, "Star", 4},                    // truncated: nSize - 1
      {"TITLE", "title", "", 10, "Starglade", 9},              // exactly fits
      {"TITLE", "nothing", "long default", 5, "long", 4},
  };
  // All rows read the same file, so each call must leave it and the reader's view of it unchanged
  // for the next row.
  for (const StringCase& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key + " size " + std::to_string(c.size));
    char buf[160];
    // The filler makes stray writes visible. buf is larger than the biggest size in the table (160
    // against 128), so buf[c.size] is a valid element to check. With size 5, "Star" and its NUL
    // fill elements 0 to 4 and element 5 must still be '#'.
    memset(buf, '#', sizeof buf);
    DWORD n = GetPrivateProfileStringA(c.section, c.key, c.def, buf, c.size, file.c_str());
    EXPECT_EQ(n, c.result);
    EXPECT_STREQ(buf, c.want);
    EXPECT_EQ(buf[c.size], '#') << "wrote past the buffer";
  }
}

// Reading stops at the first character that cannot belong to the number, so "600px" gives 600. A
// value with no leading number, such as "abc", gives 0 and not the default; 77 comes back only for
// the missing key.
TEST(Profile, IntegersAreTheLeadingNumber) {
  TempDir dir;
  ASSERT_TRUE(dir.Write("a.ini", kIni));
  const std::string file = dir / "a.ini";
  struct {
    const char* key;
    int want;
  } cases[] = {{"width", 800}, {"height", 600}, {"neg", -12}, {"hex", 31},
               {"word", 0},    {"missing", 77}};
  for (const auto& c : cases)
    EXPECT_EQ(int(GetPrivateProfileIntA("Window_Size", c.key, 77, file.c_str())), c.want) << c.key;
  // An empty value counts as absent here and yields the default 5, whereas the string reader
  // returns the empty value itself.
  EXPECT_EQ(int(GetPrivateProfileIntA("TITLE", "empty", 5, file.c_str())), 5);
}

TEST(Profile, MissingFileGivesDefaultsAndNotFound) {
  TempDir dir;
  const std::string file = dir / "InitApp.ini";
  // Starts non-empty so that the check for "" proves the call wrote the terminator.
  char buf[16] = "junk";
  EXPECT_EQ(GetPrivateProfileStringA("TITLE", "title", "", buf, sizeof buf, file.c_str()), 0u);
  EXPECT_STREQ(buf, "");
  // Read before the next profile call, which may set the last error again.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetPrivateProfileIntA("WINDOW_SIZE", "width", 640, file.c_str()), 640u);
  EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, file.c_str()), 0u);
  EXPECT_EQ(buf[0], '\0');
}

// A listing is a run of NUL-ended names closed by one more NUL, and the result leaves out that
// last NUL. "One\0Two\0" gives 8, so the test compares n + 1 = 9 bytes.
TEST(Profile, NullNamesListSectionsAndKeysWithDocumentedTruncation) {
  TempDir dir;
  ASSERT_TRUE(dir.Write("a.ini", "[One]\na=1\nBee = 2\n[Two]\n"));
  const std::string file = dir / "a.ini";
  char buf[32];
  memset(buf, '#', sizeof buf);
  DWORD n = GetPrivateProfileStringA(nullptr, "ignored", "", buf, sizeof buf, file.c_str());
  EXPECT_EQ(std::string(buf, n + 1), std::string("One\0Two\0\0", 9));
  EXPECT_EQ(buf[n], '\0');

  // The section matches without regard to case, but key names are listed as the file spells them:
  // "Bee" keeps its capital and loses the blank before '='.
  n = GetPrivateProfileStringA("one", nullptr, "", buf, sizeof buf, file.c_str());
  EXPECT_EQ(std::string(buf, n + 1), std::string("a\0Bee\0\0", 7));

  // Six bytes: "One\0T" does not fit; the last name is cut and two NULs end the list.
  memset(buf, '#', sizeof buf);
  n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, 6, file.c_str());
  // A cut list returns nSize - 2, here 6 - 2 = 4: "One" and its NUL.
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(std::string(buf, 6), std::string("One\0\0\0", 6));
  EXPECT_EQ(buf[6], '#');
}

// The path must be converted from the code page and then matched to the directory entry without
// regard to case; section and key differ in case as well.
TEST(Profile, FileNamedInCp932AndAnyCase) {
  TempDir dir;
  ASSERT_TRUE(dir.Write("設定.INI", "[A]\nk=v\n"));
  // 設定.ini in code page 932, lower-case extension.
  const std::string name = dir.path() + "/\x90\xdd\x92\xe8.ini";
  char buf[8];
  EXPECT_EQ(GetPrivateProfileStringA("a", "K", "", buf, sizeof buf, name.c_str()), 1u);
  EXPECT_STREQ(buf, "v");
}

}  // namespace
