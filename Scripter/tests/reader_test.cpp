// The tokenizer, the argument reader and the line reader.
#include <cstring>

#include "script_fixture.h"

namespace scripttest {
namespace {

using namespace scripter;
using namespace std::string_literals;

struct Parsed {
  int ok;
  std::string name, args;
  int state;  // the state byte after the line, from 0x03
};

Parsed Parse(const std::string& line) {
  ScripterImpl impl{};
  impl.pub.state = kScriptRunning;
  ScriptToken t;
  memset(&t, 0, sizeof t);
  char command[kCommandSize] = {};
  memcpy(command, line.data(), std::min(line.size(), sizeof command - 1));
  Parsed p;
  p.ok = ParseCommand(&t, command, &impl.pub);
  p.name = t.name;
  p.args = t.args;
  p.state = impl.pub.state;
  return p;
}

TEST(Tokenizer, LinesOfTheFormat) {
  struct Case {
    const char* line;
    int ok;
    const char* name;
    const char* args;
    int state;
  } cases[] = {
      {"lcrl[1 , 2 ,3]\n", 1, "lcrl", "1,2,3", 0x03},
      {"mm[1,\"a b] c\"]\n", 1, "mm", "1,a b] c", 0x03},
      {"mm[1,\"x,y\"]\n", 1, "mm", "1,x,y", 0x03},
      {"mm[1,\"wait @ | here\"]\n", 1, "mm", "1,wait @ | here", 0x03},
      {"mm[1,hi]@\n", 1, "mm", "1,hi", 0x02},
      {"lcrl[1,bg]|\n", 1, "lcrl", "1,bg", 0x13},
      {"mm[1,hi]@|\n", 1, "mm", "1,hi", 0x12},
      {"mm[1,hi]|@\n", 1, "mm", "1,hi", 0x02},
      {" ;x[1]\n", 1, " ;x", "1", 0x03},
      {"ef[0,5\n", 1, "ef", "0,5", 0x03},  // ']' may be left out
      {"bs[]", 1, "bs", "", 0x03},         // a chunk without a newline ends at its text
      // Shift-JIS pairs are copied whole: trail bytes '@' (0x40), '\' (0x5C), '|' (0x7C),
      // ']' (0x5D) and ' ' never act as marks.
      {"mm[1,\x81\x40\x95\x5C\x83\x7C\x81\x5D]\n", 1, "mm", "1,\x81\x40\x95\x5C\x83\x7C\x81\x5D", 0x03},
      // Half-width katakana and 0xFE/0xFF are one byte each.
      {"mm[1,\xB1@]\n", 1, "mm", "1,\xB1", 0x02},
      {"mm[1,\xFE@]\n", 1, "mm", "1,\xFE", 0x02},
      // A lead byte right before the line end does not swallow the newline.
      {"mm[1,\x82\n", 1, "mm", "1,\x82", 0x03},
      {"mm[1,\x82", 1, "mm", "1,\x82", 0x03},
      // Outside the format: the line changes nothing.
      {"layer 1 bg\n", 0, "layer 1 bg", "", 0x03},
      {"\n", 0, "", "", 0x03},
      {"mm[1,@\"open]\n", 0, "mm", "", 0x03},  // a quote that does not close
      {"mm[1,\"open\n", 0, "mm", "", 0x03},
      // A long name is cut to 15 characters; positions 0 to 4 still select the command.
      {"lcrl_make_a_new_layer_now[1,bg]\n", 1, "lcrl_make_a_new", "1,bg", 0x03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Parsed p = Parse(c.line);
    EXPECT_EQ(c.ok, p.ok);
    EXPECT_EQ(c.name, p.name);
    EXPECT_EQ(c.args, p.args);
    EXPECT_EQ(c.state, p.state);
  }
}

TEST(Tokenizer, LongestLineFitsItsBuffers) {
  // 511 characters through the newline: everything after '[' goes to args, none past it.
  std::string line = "m[" + std::string(508, 'x') + "\n";
  ASSERT_EQ(511u, line.size());
  Parsed p = Parse(line);
  EXPECT_EQ(1, p.ok);
  EXPECT_EQ(508u, p.args.size());
  std::string quoted = "m[\"" + std::string(506, 'q') + "\"\n";
  p = Parse(quoted);
  EXPECT_EQ(1, p.ok);
  EXPECT_EQ(506u, p.args.size());
}

TEST(Arguments, ByNumberAndBounded) {
  struct Case {
    const char* text;
    int n;
    size_t size;
    int result;
    const char* out;
  } cases[] = {
      {"1,2,3", 1, 8, 1, "1"},  {"1,2,3", 3, 8, 1, "3"},   {"1,2,3", 4, 8, 1, ""},
      {"1,2,3", 9, 8, 1, ""},   {"", 1, 8, 1, ""},         {"a,,b", 2, 8, 1, ""},
      {"a,,b", 3, 8, 1, "b"},   {"1,2", 0, 8, 0, ""},      {"1,2", -1, 8, 0, ""},
      {"1234567,x", 1, 8, 1, "1234567"},
      {"12345678,x", 1, 8, 0, "1234567"},  // does not fit: cut, and reported
      // A cut never splits a two-byte character.
      {"ab\x82\xA0", 1, 4, 0, "ab"},
      {"ab\x82\xA0", 1, 5, 1, "ab\x82\xA0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " #" + std::to_string(c.n));
    char out[16];
    memset(out, 0x7F, sizeof out);
    out[0] = '\0';
    EXPECT_EQ(c.result, GetArgument(c.text, c.n, out, c.size));
    EXPECT_STREQ(c.out, out);
    for (size_t i = c.size; i < sizeof out; ++i) EXPECT_EQ(0x7F, out[i]) << "written past";
  }
  EXPECT_EQ(-5, ToNumber("-5x"));
  EXPECT_EQ(0, ToNumber("x5"));
  EXPECT_EQ(12, ToNumber("+12"));
  EXPECT_EQ(2147483647, ToNumber("99999999999"));
}

TEST(LeadBytes, RangesOfCodePage932) {
  for (int b = 0; b < 256; ++b) {
    bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFD);
    EXPECT_EQ(lead ? 1 : 0, IsLeadByte(BYTE(b))) << b;
  }
}

// Reads every command line of a file with the reader, as the interpreter does.
class LineReader : public ScriptTest {
 protected:
  std::vector<std::string> ReadAll(const std::string& text) {
    EXPECT_TRUE(Open("lines.txt", text));
    std::vector<std::string> lines;
    char command[kCommandSize];
    while (s_->depth > 0) {
      int r = ReadCommand(s_, command);
      if (r < 0) break;
      lines.push_back(command);
    }
    EXPECT_EQ(0, s_->depth);
    EXPECT_EQ(nullptr, s_->files[0]);
    return lines;
  }
};

TEST_F(LineReader, SkipsCommentsEmptyAndOverlongLines) {
  const std::string longCommand = "mm[1," + std::string(600, 'a') + "]|\n";
  const std::string longComment = ";" + std::string(700, 'c') + "\n";
  const std::string exact = "m[" + std::string(508, 'x') + "\n";  // 511 with its newline
  std::vector<std::string> lines = ReadAll(
      "; comment\n\nlcrl[1,bg]\n" + longCommand + longComment + exact + " ;x[1]\n" +
      "mm[1,\0oops]\n"s + "bs[]");
  std::vector<std::string> want = {"lcrl[1,bg]\n", exact, " ;x[1]\n"};
  EXPECT_EQ(want, lines);  // the last line has no newline: not read
}

TEST_F(LineReader, CrLfFilesReadAsLf) {
  std::vector<std::string> lines = ReadAll("lcrl[1,bg]\r\n\r\n;c\r\nmm[1,\"x\"]@\r\n");
  std::vector<std::string> want = {"lcrl[1,bg]\n", "mm[1,\"x\"]@\n"};
  EXPECT_EQ(want, lines);
}

TEST_F(LineReader, EndOfFileWaitsAndPops) {
  ASSERT_TRUE(Open("a.txt", "x[1]\n"));
  char command[kCommandSize];
  EXPECT_EQ(1, ReadCommand(s_, command));
  s_->state = 0x33;
  EXPECT_EQ(-1, ReadCommand(s_, command));
  EXPECT_EQ(0x02, s_->state);
  EXPECT_EQ(0, s_->depth);
}

}  // namespace
}  // namespace scripttest
