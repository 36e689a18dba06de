// What the interpreter says about a script file that does not work as one: a single line at
// the end of the file naming it, and no more than a few lines for its bad lines.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "script_fixture.h"

namespace {

using scripttest::ScriptTest;

class FileNotes : public ScriptTest {
 protected:
  // Runs the script to its end; the stderr lines it gave.
  std::vector<std::string> RunToEnd(const std::string& text) {
    ::testing::internal::CaptureStderr();
    bool opened = Open("notes.txt", text);
    if (opened) s_->SetScriptState(s_, 3);
    for (int i = 0; i < 200 && opened && Step() != 4; ++i) {
      if ((State() & 0x0F) == 2) s_->SetScriptState(s_, 3);  // resume a wait
    }
    std::istringstream in(::testing::internal::GetCapturedStderr());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("[Scripter]", 0) == 0) lines.push_back(line);
    EXPECT_TRUE(opened);
    return lines;
  }
};

TEST_F(FileNotes, EachKindOfBadFileIsToldOnceAtItsEnd) {
  const std::string path = scripttest::TempDir() + "/notes.txt";
  std::string junk;  // eight lines without '[' before one command
  for (int i = 0; i < 8; ++i) junk += "junk" + std::to_string(i) + "\n";
  const struct {
    const char* what;
    std::string text;
    size_t told;        // the lines told as they come
    std::string last;   // the line at the end; empty: none
  } cases[] = {
      {"a sound script", "msdel[]\nmsdel[]\n", 0, ""},
      {"cut inside its last line", "msdel[]\nmsdel[", 0,
       "it ends inside a line (no newline after the last line, which was not run): the file "
       "may be cut short"},
      {"not a script", "hello\nworld\n", 2, "not a script: none of its 2 lines names a command"},
      {"a line that names no command", "msdel[]\nxyz[1]\nmsdel[]\n", 0,
       "1 of its lines name no command and were ignored (the first is line 2)"},
      {"many bad lines", junk + "msdel[]\n", 5, "3 more problems not shown"},
      {"empty", "", 0, "not a script: none of its 0 lines names a command"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = RunToEnd(c.text);
    ASSERT_EQ(lines.size(), c.told + (c.last.empty() ? 0 : 1));
    for (size_t i = 0; i < c.told; ++i) EXPECT_EQ(0u, lines[i].find("[Scripter] " + path + ":"));
    if (!c.last.empty()) EXPECT_EQ("[Scripter] " + path + ": " + c.last, lines.back());
  }
}

}  // namespace
