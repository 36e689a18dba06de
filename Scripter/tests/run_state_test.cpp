// Run states, the step's results and the file stack.
#include "script_fixture.h"

namespace scripttest {
namespace {

using Calls = std::vector<std::string>;
const Calls kDraw = {"DrawLayers", "DrawWindows"};

Calls With(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

using RunStates = ScriptTest;

TEST_F(RunStates, NothingOpenFinishesAtOnce) {
  EXPECT_EQ(nullptr, CreateScripter(&rec_.layers, &rec_.messages, &rec_.choices, nullptr));
  EXPECT_EQ(0x03, State());
  s_->SetScriptState(s_, 0x01);  // no file open: ignored
  EXPECT_EQ(0x03, State());
  EXPECT_EQ(4, Step());
  EXPECT_EQ(4, Step());
  EXPECT_TRUE(rec_.Take().empty());  // a finished interpreter draws nothing
}

TEST_F(RunStates, OneLinePerFrameAndTheLastLineNeedsItsNewline) {
  ASSERT_TRUE(Open("a.txt", "; only comments\n\nlycrl[1,a]\nlycrl[2,b]\nlycrl[3,c]"));
  s_->SetScriptState(s_, 3);
  EXPECT_EQ(3, Step());
  EXPECT_EQ(With({"AddGroup(1,a)"}, kDraw), rec_.Take());
  EXPECT_EQ(3, Step());
  EXPECT_EQ(With({"AddGroup(2,b)"}, kDraw), rec_.Take());
  EXPECT_EQ(4, Step());
  EXPECT_TRUE(rec_.Take().empty());
  EXPECT_EQ(0, s_->depth);
  EXPECT_EQ(4, Step());

  ASSERT_TRUE(Open("b.txt", ";\n\n"));
  s_->SetScriptState(s_, 3);
  EXPECT_EQ(4, Step());  // only comments and empty lines: finished in the first step
}

TEST_F(RunStates, StopAndResumeCommands) {
  ASSERT_TRUE(Open("a.txt", "stop[]\nlycrl[1,a]\nstart[]\nlycrl[2,b]\n"));
  s_->SetScriptState(s_, 3);
  EXPECT_EQ(0, Step());  // the stopping frame is still drawn
  EXPECT_EQ(kDraw, rec_.Take());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(0, Step());
  EXPECT_TRUE(rec_.Take().empty());
  s_->SetScriptState(s_, 3);
  EXPECT_EQ(3, Step());
  EXPECT_EQ(With({"AddGroup(1,a)"}, kDraw), rec_.Take());
  EXPECT_EQ(1, Step());  // the resume command
  rec_.Take();
  EXPECT_EQ(3, Step());  // draws one frame without reading a line
  EXPECT_EQ(kDraw, rec_.Take());
  EXPECT_EQ(3, Step());
  EXPECT_EQ(With({"AddGroup(2,b)"}, kDraw), rec_.Take());
}

TEST_F(RunStates, WaitRunOnAndSingleStep) {
  ASSERT_TRUE(Open("a.txt",
                   "lycrl[1,a]|\nlycrl[2,b]\n"      // a pair in one frame
                   "lycrl[3,c]@|\nlycrl[4,d]\n"     // the wait mark ends the chain
                   "lycrl[5,e]|\nlycrl[6,f]\nlycrl[7,g]\n"));
  s_->SetScriptState(s_, 3);
  EXPECT_EQ(3, Step());
  EXPECT_EQ(With({"AddGroup(1,a)", "AddGroup(2,b)"}, kDraw), rec_.Take());
  EXPECT_EQ(2, Step());
  EXPECT_EQ(With({"AddGroup(3,c)"}, kDraw), rec_.Take());
  EXPECT_EQ(2, Step());  // waiting: draws, reads nothing
  EXPECT_EQ(kDraw, rec_.Take());
  s_->SetScriptState(s_, 3);
  EXPECT_EQ(3, Step());
  EXPECT_EQ(With({"AddGroup(4,d)"}, kDraw), rec_.Take());
  // Single step: exactly one line, even when it carries the run-on mark; then it waits.
  s_->SetScriptState(s_, 0x43);
  EXPECT_EQ(2, Step());
  EXPECT_EQ(With({"AddGroup(5,e)"}, kDraw), rec_.Take());
  EXPECT_EQ(2, Step());
  rec_.Take();
  s_->SetScriptState(s_, 0x43);
  EXPECT_EQ(2, Step());
  EXPECT_EQ(With({"AddGroup(6,f)"}, kDraw), rec_.Take());
}

TEST_F(RunStates, InnerFileEndWaitsThenTheOuterReadsOn) {
  ASSERT_TRUE(Open("outer.txt", "lycrl[1,o]\nlycrl[2,o]\n"));
  s_->SetScriptState(s_, 3);
  EXPECT_EQ(3, Step());
  ASSERT_TRUE(Open("inner.txt", "lycrl[9,i]\n"));
  EXPECT_EQ(2, s_->depth);
  EXPECT_EQ(3, Step());
  EXPECT_EQ(2, Step());  // the inner file ended: no command in this frame
  EXPECT_EQ(1, s_->depth);
  EXPECT_EQ(2, Step());
  s_->SetScriptState(s_, 3);
  EXPECT_EQ(3, Step());
  EXPECT_EQ(4, Step());
  Calls want = With({"AddGroup(1,o)"}, kDraw);
  for (const Calls& c : {With({"AddGroup(9,i)"}, kDraw), kDraw, kDraw, With({"AddGroup(2,o)"}, kDraw)})
    want = With(want, c);
  EXPECT_EQ(want, rec_.Take());
}

TEST_F(RunStates, FileStackIsBoundedAndMissingFilesBox) {
  EXPECT_FALSE(s_->OpenScript(s_, (TempDir() + "/gone.txt").c_str()));
  EXPECT_EQ(Calls{"Scripter.dll|スクリプトファイルが見つかりません"}, Boxes());
  EXPECT_EQ(0, s_->depth);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Open("f" + std::to_string(i), "lycrl[" + std::to_string(i) + ",x]\n"));
  ClearBoxes();
  EXPECT_FALSE(Open("f4", "lycrl[4,x]\n"));
  EXPECT_EQ(Calls{"Scripter.dll|スクリプトファイルをこれ以上開けません"}, Boxes());
  EXPECT_EQ(4, s_->depth);
  for (FILE* f : s_->files) EXPECT_NE(nullptr, f);
}

TEST_F(RunStates, EndCommandClosesEveryFile) {
  ASSERT_TRUE(Open("outer.txt", "lycrl[1,o]\nlycrl[2,o]\n"));
  ASSERT_TRUE(Open("inner.txt", "end[]\nlycrl[3,i]\n"));
  s_->SetScriptState(s_, 3);
  s_->FrameCallback = scripter::UpdateTransition;  // as while a transition runs
  EXPECT_EQ(4, Step());
  EXPECT_EQ(0, s_->depth);
  for (FILE* f : s_->files) EXPECT_EQ(nullptr, f);
  EXPECT_EQ(&scripter::DrawScriptScreen, s_->FrameCallback);
  EXPECT_EQ(kDraw, rec_.Take());  // the ending frame is drawn; later ones are not
  s_->SetScriptState(s_, 3);  // nothing open: stays finished
  EXPECT_EQ(4, Step());
  EXPECT_TRUE(rec_.Take().empty());
}

TEST_F(RunStates, ResumeDoesNotOverwriteAStartingTransition) {
  // A resume in the frame after a screen effect (a held Enter key) must not skip the
  // installing of the transition.
  ASSERT_TRUE(Open("a.txt", "ef[0,5]\nlycrl[1,a]\n"));
  s_->SetScriptState(s_, 3);
  EXPECT_EQ(0x26, Step());
  EXPECT_EQ(0x26, State());
  s_->SetScriptState(s_, 3);
  EXPECT_EQ(0x26, State());
  EXPECT_EQ(0x22, Step());
  EXPECT_EQ(&scripter::UpdateTransition, s_->FrameCallback);
  s_->SetScriptState(s_, 3);  // now the resume goes through: the script runs under the cover
  EXPECT_EQ(0x23, State());
}

}  // namespace
}  // namespace scripttest
