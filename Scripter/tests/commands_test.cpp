// Each command reaches the right slot with the right arguments (a recording fake of the
// three manager records: call order and values only).
#include <cstring>

#include "script_fixture.h"

namespace scripttest {
namespace {

using Calls = std::vector<std::string>;

class Commands : public ScriptTest {
 protected:
  // Carries out one line as the step does and returns the calls it made.
  Calls Run(const std::string& line) {
    char command[scripter::kCommandSize] = {};
    memcpy(command, line.data(), std::min(line.size(), sizeof command - 1));
    scripter::ScriptToken token;
    memset(&token, 0, sizeof token);
    if (scripter::ParseCommand(&token, command, s_)) scripter::ExecuteCommand(s_, &token);
    return rec_.Take();
  }
};

TEST_F(Commands, ReachTheirSlots) {
  struct Case {
    const char* line;
    Calls calls;
  } cases[] = {
      {"lycrl[10,\"bg\"]\n", {"AddGroup(10,bg)"}},
      {"lydel[bg]\n", {"DeleteGroup(bg)"}},
      {"lyael[bg,sky,DATA/sky.png]\n", {"LoadTexture(bg,sky,DATA/sky.png)"}},
      // Argument 4 of the add-sprite command is not read.
      {"lyasp[bg,sky,3,999,10,20,0,0,64,32,5,6,45]\n",
       {"AddSprite(bg,sky,3,10,20,0 0 64 32,5,6,45)"}},
      // The load-sprite command takes the element's file as argument 4.
      {"lycrs[bg,3,sky,DATA/sky.png,10,20,0,0,64,32,5,6,-30]\n",
       {"LoadSprite(bg,3,sky,DATA/sky.png,10,20,0 0 64 32,5,6,-30)"}},
      {"lycol[bg,3,255,255,255,255]\n", {"SetSpriteColor(bg,3,FFFFFFFF)"}},
      {"lycol[bg,3,0,256,0,0]\n", {"SetSpriteColor(bg,3,01000000)"}},  // red carries into alpha
      {"lydeg[bg,3,90]\n", {"SetSpriteRotation(bg,3,90)"}},
      {"lypos[10,3,-5,7]\n", {"SetSpritePosition(10,3,-5,7)"}},  // the layer by its number
      {"lyrc[bg,3,8,9]\n", {"SetSpriteCenter(bg,3,8,9)"}},
      {"lyvis[bg,0]\n", {"SetGroupVisible(bg,0)"}},
      {"lyzz[bg]\n", {}},
      {"l[bg]\n", {}},  // positions past the end hold no character
      {"msmsg[257,\"こんにちは,世界\"]\n", {"PrintText(1,こんにちは)"}},  // id mod 256; the comma splits
      {"mspos[1,30,40]\n", {"SetWindowPosition(1,30,40)"}},
      {"msadd[2,1,30,40]\n", {"AddWindow(2,1,30,40)"}},
      {"msvis[2,257]\n", {"SetWindowVisible(2,1)"}},
      {"msclr[2]\n", {"ClearWindow(2)"}},
      {"msfrm[1,DATA/frame.png,8,8,400,100]\n", {"AddFrame(1,DATA/frame.png,8 8 400 100)"}},
      {"msfnt[24,\"ＭＳ 明朝\",255,200,100,50]\n", {"SetFont(24,ＭＳ 明朝,FFC86432)"}},
      {"msdel[]\n", {"DeleteAll"}},
      {"mszz[]\n", {}},
      {"xyz[1]\n", {}},
      {"bstop[]\n", {}},  // no music: nothing to stop
      // The screen effect hides the menu even when its type starts nothing.
      {"effect[9,5]\n", {"SetActive(0)"}},
      {"effect[-1,5]\n", {"SetActive(0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.calls, Run(c.line));
    EXPECT_EQ(0x03, State());
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Commands, FlowCommandsByTheirLetters) {
  ASSERT_TRUE(Open("a.txt", "x[]\n"));
  struct Case {
    const char* line;
    int state;
  } cases[] = {
      {"stop[]\n", 0x00}, {"sx[]\n", 0x00}, {"start[]\n", 0x01}, {"resume[]\n", 0x33},
      {"end[]\n", 0x04},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    s_->state = 0x33;
    Run(c.line);
    EXPECT_EQ(c.state, State());
  }
  EXPECT_EQ(0, s_->depth);  // the end command closed the file
}

TEST_F(Commands, TooLongArgumentsAreNotRun) {
  const std::string name127(127, 'n'), name128(128, 'n');
  EXPECT_EQ(Calls{"DeleteGroup(" + name127 + ")"}, Run("lydel[" + name127 + "]\n"));
  EXPECT_EQ(Calls{}, Run("lydel[" + name128 + "]\n"));
  EXPECT_EQ(Calls{}, Run("lypos[10,3,12345678,7]\n"));  // a number of 8 characters
  EXPECT_EQ(Calls{"SetSpritePosition(10,3,1234567,7)"}, Run("lypos[10,3,1234567,7]\n"));
  const std::string face63(63, 'f');
  EXPECT_EQ(Calls{"SetFont(20," + face63 + ",FF000000)"}, Run("msfnt[20," + face63 + ",255]\n"));
  EXPECT_EQ(Calls{}, Run("msfnt[20,f" + face63 + ",255]\n"));
  const std::string text(500, 't');
  EXPECT_EQ(Calls{"PrintText(1," + text + ")"}, Run("msmsg[1,\"" + text + "\"]\n"));
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace scripttest
