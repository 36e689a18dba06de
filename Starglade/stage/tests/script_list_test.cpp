// The script list: reading and cutting its entries, and the dialogue steppers that advance it.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>

#include <Scripter.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plat.h"
#include "shell/scene_flow.h"
#include "testsupport/temp_folder.h"

namespace {

// Writes small script lists to a temporary folder to check how entries are cut from them, then
// calls the dialogue steppers frame by frame against a fake interpreter. The code under test keeps
// its state in globals: the open list, the line index, the last entry read, the scene phase and
// the interpreter. Each test therefore sets the globals it depends on, after making its list, and
// those with a fake clear the interpreter pointer before the local fake goes out of scope. A stage
// dialogue in phase 0 opens its entry; later calls update the script and turn its result into
// their own.
class ListFile {
 public:
  explicit ListFile(const std::string& bytes) {
    std::string path = dir_.str() + "/script.list";
    // Binary mode keeps the CRLF cases byte for byte. The stream is a temporary, so it is flushed
    // and closed at the end of this statement, before fopen reads the file.
    std::ofstream(path, std::ios::binary) << bytes;
    g_ScriptListFile = fopen(path.c_str(), "r");
    // Sets the line index and the follow mode to 0, so a test that starts further down the list
    // must set its index after this constructor.
    ResetScriptProgress();
  }
  // The body runs before dir_ is destroyed, so the list is closed before its folder goes.
  ~ListFile() {
    if (g_ScriptListFile) fclose(g_ScriptListFile);
    g_ScriptListFile = nullptr;
  }

 private:
  testsupport::TempFolder dir_{"script-list"};
};

struct Entry {
  std::string path;
  int mode;
};

// A digit at the end of a line is the follow mode, and the character before it is dropped as the
// separator whatever it is: "scene2" gives "scen" and 2. One read takes at most 63 characters. In
// the full-buffer case these are 60 letters, a space, the 2 and the #; the # is cut where a
// newline would be, which leaves 2 as the mode, and "x 1" becomes the next entry.
TEST(ScriptList, EntriesOfListFiles) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Entry> entries;  // entry n as ReadScriptListLine(n) gives it
  } cases[] = {
      {"blank, comma and bare path", "adv/a.txt 1\nadv/b.txt,2\nadv/c.txt\n",
       {{"adv/a.txt", 1}, {"adv/b.txt", 2}, {"adv/c.txt", 0}, {"adv/c.txt", 0}}},
      {"CRLF line ends", "adv/a.txt 1\r\nadv/b.txt\r\nadv/c.txt,2\r\n",
       {{"adv/a.txt", 1}, {"adv/b.txt", 0}, {"adv/c.txt", 2}}},
      {"last line without a newline keeps its last character", "adv/a.txt 1\nadv/b.txt 2",
       {{"adv/a.txt", 1}, {"adv/b.txt", 2}, {"adv/b.txt", 2}}},
      {"bare last path without a newline", "adv/a.txt", {{"adv/a.txt", 0}}},
      {"a digit right after the path is still the follow digit", "scene2\n", {{"scen", 2}}},
      {"blank line", "\n\nadv/b.txt 1\n", {{"", 0}, {"", 0}, {"adv/b.txt", 1}}},
      {"carriage return alone", "\r\n", {{"", 0}}},
      {"a single digit is a path", "7\n", {{"7", 0}}},
      {"a full buffer loses its last character: the digit before it is the follow digit",
       std::string(60, 'a') + " 2#x 1\nn.txt\n",
       {{std::string(60, 'a'), 2}, {"x", 1}, {"n.txt", 0}}},
      {"a last line of 63 characters without a newline keeps them all",
       "a.txt 1\n" + std::string(61, 'b') + " 2", {{"a.txt", 1}, {std::string(61, 'b'), 2}}},
      {"past the end gives the last line again", "a.txt 1\nb.txt 1\n",
       {{"a.txt", 1}, {"b.txt", 1}, {"b.txt", 1}, {"b.txt", 1}}},
  };
  for (const Case& c : cases) {
    ListFile list(c.bytes);
    ASSERT_NE(g_ScriptListFile, nullptr);
    for (size_t n = 0; n < c.entries.size(); ++n) {
      EXPECT_TRUE(ReadScriptListLine(static_cast<BYTE>(n)));
      EXPECT_EQ(g_ScriptLine, c.entries[n].path) << c.name << ", entry " << n;
      EXPECT_EQ(g_ScriptFollowMode, c.entries[n].mode) << c.name << ", entry " << n;
    }
  }
}

TEST(ScriptList, EmptyFileLeavesAnEmptyEntry) {
  ListFile list("");
  g_ScriptLine[0] = '\0';
  // A value no entry here would give, so the 0 below shows that the mode is written even when
  // nothing could be read.
  g_ScriptFollowMode = 9;
  EXPECT_TRUE(ReadScriptListLine(0));
  EXPECT_STREQ(g_ScriptLine, "");
  EXPECT_EQ(g_ScriptFollowMode, 0);
  EXPECT_TRUE(ReadScriptListLine(5));
  EXPECT_STREQ(g_ScriptLine, "");
}

// Of the 70 letters the first read takes 63 and loses the last, which leaves 62 and no digit. The
// second read gets the other 7 with " 1", so next.txt moves from entry 1 to entry 2.
TEST(ScriptList, LongLineIsReadAsTwoEntriesAndShiftsTheRest) {
  std::string longPath(70, 'p');
  ListFile list(longPath + " 1\nnext.txt 2\n");
  ReadScriptListLine(0);
  EXPECT_EQ(std::string(g_ScriptLine), std::string(62, 'p'));
  EXPECT_EQ(g_ScriptFollowMode, 0);
  ReadScriptListLine(1);
  EXPECT_STREQ(g_ScriptLine, "ppppppp");
  EXPECT_EQ(g_ScriptFollowMode, 1);
  ReadScriptListLine(2);
  EXPECT_STREQ(g_ScriptLine, "next.txt");
  EXPECT_EQ(g_ScriptFollowMode, 2);
}

// An interpreter record whose slots record the calls and play back a list of frame results.
struct FakeScripter {
  Scripter record{};
  std::vector<std::string> opened;
  int resumes = 0;
  std::vector<int> results;  // UpdateScript results, in order; then 3 for ever
  size_t next = 0;
  int updates = 0;
};
// The slots are plain function pointers and their lambdas can capture nothing, so they reach the
// current fake through this pointer.
FakeScripter* g_Fake = nullptr;

void UseFake(FakeScripter* fake) {
  g_Fake = fake;
  fake->record.OpenScript = [](Scripter*, const char* path) {
    g_Fake->opened.push_back(path);
    return 1;
  };
  fake->record.SetScriptState = [](Scripter*, BYTE state) {
    EXPECT_EQ(state, 3);
    ++g_Fake->resumes;
  };
  fake->record.UpdateScript = [](Scripter*) {
    ++g_Fake->updates;
    return g_Fake->next < g_Fake->results.size() ? g_Fake->results[g_Fake->next++] : 3;
  };
  g_ScripterInstance = &fake->record;
}

// The virtual clock counts in microseconds.
void AdvanceMs(uint64_t ms) { plat::AdvanceVirtualClock(ms * 1000); }

TEST(StageDialogue, OpensTheNextEntryResumesEvery3sAndEndsOnce) {
  // The 3000 ms wait below passes only by AdvanceMs, which needs the virtual clock.
  ASSERT_TRUE(plat::Driver().virtualClock);
  ListFile list("adv1.txt 1\nmid1.txt 0\nadv2.txt 1\nmid2.txt 0\n");
  FakeScripter fake;
  UseFake(&fake);
  g_ScriptLineIndex = 1;  // the adventure read entry 0
  g_ScenePhase = 0;

  EXPECT_EQ(RunStageDialogue(), 1);
  ASSERT_EQ(fake.opened.size(), 1u);
  EXPECT_EQ(fake.opened[0], "mid1.txt");
  EXPECT_EQ(g_ScriptLineIndex, 2);
  EXPECT_EQ(g_ScenePhase, 1);
  EXPECT_EQ(fake.resumes, 1);
  EXPECT_EQ(fake.updates, 0);

  // Frames of 1/60 s: the script is resumed once 3000 ms have gone by, by itself.
  int resumedAt = -1;
  // 187 steps of 16 ms make 2992 ms and 188 make 3008, so the resume is due at about frame 188;
  // the limit of 200 frames (3200 ms) ends the loop if it never comes.
  for (int frame = 1; frame <= 200 && resumedAt < 0; ++frame) {
    AdvanceMs(16);
    EXPECT_EQ(RunStageDialogue(), 1);
    if (fake.resumes == 2) resumedAt = frame;
  }
  EXPECT_GE(resumedAt, 3000 / 16);
  EXPECT_LE(resumedAt, 3000 / 16 + 2);
  // One update for each call after the opening one, which made none.
  EXPECT_EQ(fake.updates, resumedAt);

  // Results 3 and 2 keep the dialogue running (1); only 4 ends it (2).
  fake.results = {3, 2, 4};
  fake.next = 0;
  EXPECT_EQ(RunStageDialogue(), 1);
  EXPECT_EQ(RunStageDialogue(), 1);
  EXPECT_EQ(RunStageDialogue(), 2);
  EXPECT_EQ(g_ScenePhase, 0);
  EXPECT_EQ(g_SceneStartTime, 0u);
  EXPECT_EQ(g_SceneTime, 0u);
  // Ready for the next stage's dialogue.
  EXPECT_EQ(fake.opened.size(), 1u);
  g_ScriptLineIndex = 3;
  EXPECT_EQ(RunStageDialogue(), 1);
  EXPECT_EQ(fake.opened.back(), "mid2.txt");
  g_ScripterInstance = nullptr;
}

// The opening call still returns 1 and moves the index from 1 to 2, so a later dialogue does not
// get this entry again; the end comes on the second call.
TEST(StageDialogue, WithoutAnInterpreterItEndsAndStillUsesItsEntry) {
  ListFile list("adv1.txt 1\nmid1.txt 0\nadv2.txt 2\n");
  g_ScripterInstance = nullptr;
  g_ScriptLineIndex = 1;
  g_ScenePhase = 0;
  EXPECT_EQ(RunStageDialogue(), 1);
  EXPECT_EQ(RunStageDialogue(), 2);
  EXPECT_EQ(g_ScriptLineIndex, 2);
  EXPECT_EQ(g_ScenePhase, 0);
}

TEST(ResultDialogue, ResultsAndTheEnterLatch) {
  FakeScripter fake;
  UseFake(&fake);
  // One result for each of the seven calls below. Unlike the stage dialogue, this stepper returns
  // 0 for result 4, and 2 for result 0.
  fake.results = {3, 3, 3, 3, 0, 2, 4};
  g_ScenePhase = 1;
  plat::JournalKey(VK_RETURN, true);
  // Held Enter resumes on every second frame.
  EXPECT_EQ(RunResultDialogue(), 1);
  EXPECT_EQ(fake.resumes, 1);
  EXPECT_EQ(RunResultDialogue(), 1);
  EXPECT_EQ(fake.resumes, 1);
  EXPECT_EQ(RunResultDialogue(), 1);
  EXPECT_EQ(fake.resumes, 2);
  plat::JournalKey(VK_RETURN, false);
  EXPECT_EQ(RunResultDialogue(), 1);
  EXPECT_EQ(g_ResultDialogueLatch, 0);
  // Stopped by the script itself: 2; finished: 0; each clears the scene timers.
  g_SceneTime = g_SceneStartTime = 5;
  EXPECT_EQ(RunResultDialogue(), 2);
  EXPECT_EQ(g_ScenePhase, 0);
  EXPECT_EQ(g_SceneTime, 0u);
  EXPECT_EQ(RunResultDialogue(), 1);
  EXPECT_EQ(RunResultDialogue(), 0);
  g_ScripterInstance = nullptr;
}

TEST(ScriptProgress, SkipOpensTheChosenEntryAfterTheCurrentOne) {
  ListFile list("adv.txt 2\nlow.txt\nmid.txt\nhigh.txt\n");
  FakeScripter fake;
  UseFake(&fake);
  g_ScriptLineIndex = 1;
  // The choice counts from the current index: 1 + 1 is entry 2, mid.txt, and the index ends one
  // past it at 3.
  SkipAndOpenScript(1);
  ASSERT_EQ(fake.opened.size(), 1u);
  EXPECT_EQ(fake.opened[0], "mid.txt");
  EXPECT_EQ(g_ScriptLineIndex, 3);
  EXPECT_EQ(fake.resumes, 0);  // it does not resume the script
  ResetScriptProgress();
  EXPECT_EQ(g_ScriptLineIndex, 0);
  EXPECT_EQ(g_ScriptFollowMode, 0);
  g_ScripterInstance = nullptr;
}

}  // namespace
