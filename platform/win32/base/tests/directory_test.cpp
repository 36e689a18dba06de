// The current directory: CP932 names both ways, buffer sizes, missing folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "../../../crt/tests/temp_dir.h"
#include "windows.h"

namespace {

// Puts the current directory back after the test.
struct KeepCwd {
  char* saved = getcwd(nullptr, 0);
  ~KeepCwd() {
    if (saved && chdir(saved) != 0) perror("chdir");
    free(saved);
  }
};

TEST(CurrentDirectory, Cp932FoldersAndBufferSizes) {
  KeepCwd keep;
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "飛空挺").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir / "飛空挺/MDF").c_str(), 0700), 0);

  // Entered by a CP932 name with backslashes and the wrong case.
  const std::string cp932 = dir.path() + "\\\x94\xf2\x8b\xf3\x92\xf0\\mdf";
  ASSERT_TRUE(SetCurrentDirectoryA(cp932.c_str()));
  const std::string want = dir.path() + "/\x94\xf2\x8b\xf3\x92\xf0/MDF";  // as CP932

  EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), want.size() + 1);
  char small[8] = "keep";
  EXPECT_EQ(GetCurrentDirectoryA(sizeof small, small), want.size() + 1);
  EXPECT_STREQ(small, "keep") << "a too small buffer is left alone";
  std::string exact(want.size() + 1, '#');
  EXPECT_EQ(GetCurrentDirectoryA(DWORD(want.size()), exact.data()), want.size() + 1)
      << "no room for the NUL";
  EXPECT_EQ(GetCurrentDirectoryA(DWORD(want.size() + 1), exact.data()), want.size());
  EXPECT_EQ(exact.c_str(), want);

  // Relative names are relative to the new directory.
  ASSERT_TRUE(SetCurrentDirectoryA(".."));
  char buf[1024];
  ASSERT_GT(GetCurrentDirectoryA(sizeof buf, buf), 0u);
  EXPECT_EQ(std::string(buf), dir.path() + "/\x94\xf2\x8b\xf3\x92\xf0");
}

// Any folder the file system allows: names the code page cannot spell, a name that is not
// UTF-8, a backslash in a name, a path far longer than MAX_PATH. What GetCurrentDirectoryA
// gives, with a subfolder appended the way the game builds its paths, enters that folder.
TEST(CurrentDirectory, AnyFolderNameComesBackAsTheSameFolder) {
  KeepCwd keep;
  TempDir dir;
  std::string deep = "deep";
  while (deep.size() < 300) deep += "/" + std::string(40, 'd');
  const std::string names[] = {"jürgen", "ü日本語", "latin1 \xFC", "back\\slash", deep};
  for (const std::string& name : names) {
    std::string host = dir / name;
    std::string made = dir.path();
    for (size_t at = dir.path().size() + 1; at <= host.size(); ++at)
      if (at == host.size() || host[at] == '/') {
        made = host.substr(0, at);
        ASSERT_EQ(mkdir(made.c_str(), 0700), 0) << made;
      }
    ASSERT_EQ(mkdir((host + "/DATA").c_str(), 0700), 0);
    ASSERT_EQ(chdir(host.c_str()), 0);

    DWORD need = GetCurrentDirectoryA(0, nullptr);
    ASSERT_GT(need, 1u) << name;
    std::string game(need, '\0');
    ASSERT_EQ(GetCurrentDirectoryA(need, game.data()), need - 1) << name;
    game.resize(need - 1);
    if (name == deep) EXPECT_GT(game.size(), size_t(MAX_PATH));

    ASSERT_EQ(chdir("/"), 0);
    ASSERT_TRUE(SetCurrentDirectoryA((game + "/DATA").c_str())) << name;
    char* now = getcwd(nullptr, 0);
    EXPECT_EQ(std::string(now), host + "/DATA") << name;
    free(now);
    ASSERT_TRUE(SetCurrentDirectoryA(game.c_str())) << name;
    std::string again(need, '#');
    EXPECT_EQ(GetCurrentDirectoryA(need, again.data()), need - 1);
    EXPECT_EQ(again.c_str(), game) << name;
  }
}

TEST(CurrentDirectory, MissingFolderOrFileFails) {
  KeepCwd keep;
  TempDir dir;
  ASSERT_TRUE(dir.Write("file.txt", "x"));
  char before[1024];
  ASSERT_GT(GetCurrentDirectoryA(sizeof before, before), 0u);

  SetLastError(0);
  EXPECT_FALSE(SetCurrentDirectoryA((dir / "DATA/xfile").c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(SetCurrentDirectoryA((dir / "file.txt").c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
  EXPECT_FALSE(SetCurrentDirectoryA(""));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

  char after[1024];
  GetCurrentDirectoryA(sizeof after, after);
  EXPECT_STREQ(after, before) << "a failed change leaves the directory";
}

}  // namespace
