// The test driver end to end: the test game runs in a child process with the driver's
// variables, and its report shows frames, clock, journal replay and screenshots.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "testsupport/child_process.h"
#include "testsupport/picture.h"
#include "testsupport/temp_folder.h"

namespace {

using testsupport::TempFolder;
using testsupport::WriteFile;
using GameRun = testsupport::ChildResult;

// The driver's test game with the given variables and arguments.
GameRun RunGame(const std::vector<std::string>& env, const std::vector<std::string>& args = {}) {
  testsupport::ChildOptions o;
  o.program = STARGLADE_DRIVER_GAME;
  o.args = args;
  o.env = env;
  return testsupport::RunChild(o);
}

std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

bool Has(const std::string& text, const std::string& line) {
  auto all = Lines(text, line);
  return std::find(all.begin(), all.end(), line) != all.end();
}

std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Driver, EntryPassesNoCommandLine) {
  GameRun run = RunGame({"STARGLADE_CLOCK=virtual", "STARGLADE_FRAMES=1"}, {"--fullscreen", "x"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Has(run.out, "start '' 1 1"))
      << run.out;  // empty command line, no previous, SW_SHOWNORMAL
}

TEST(Driver, VirtualClockStepsOneSixtiethPerFrameAndQuitsAfterTheLast) {
  GameRun run = RunGame({"STARGLADE_CLOCK=virtual", "STARGLADE_FRAMES=60"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  auto frames = Lines(run.out, "frame ");
  ASSERT_EQ(frames.size(), 60u) << run.out;
  // timeGetTime starts at 1000000 ms; frame n is n * 1e6 / 60 us later, rounded, no drift.
  EXPECT_EQ(frames[0], "frame 1 1000016 0000 nojoy");
  EXPECT_EQ(frames[1], "frame 2 1000033 0000 nojoy");
  EXPECT_EQ(frames[2], "frame 3 1000050 0000 nojoy");
  EXPECT_EQ(frames[59], "frame 60 1001000 0000 nojoy");
  // The quit message ran the normal shutdown: the loop saw WM_QUIT with 0.
  EXPECT_TRUE(Has(run.out, "quit 0"));
}

TEST(Driver, JournalClockRateRunsTheVirtualClockFasterFromItsFrame) {
  TempFolder folder("driver");
  std::string dir = folder.str();
  WriteFile(dir + "/fast.txt", "2 clock rate 60\n4 clock rate 1\n");
  GameRun run = RunGame({"STARGLADE_CLOCK=virtual", "STARGLADE_FRAMES=6",
                         "STARGLADE_INPUT=" + dir + "/fast.txt"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  auto frames = Lines(run.out, "frame ");
  ASSERT_EQ(frames.size(), 6u) << run.out;
  // Frames 3 and 4 each move the clock by a second; then one frame period again.
  EXPECT_EQ(frames[1], "frame 2 1000033 0000 nojoy");
  EXPECT_EQ(frames[2], "frame 3 1001033 0000 nojoy");
  EXPECT_EQ(frames[3], "frame 4 1002033 0000 nojoy");
  EXPECT_EQ(frames[4], "frame 5 1002050 0000 nojoy");

  // Without the virtual clock the journal is refused before the game starts.
  GameRun real = RunGame({"STARGLADE_FRAMES=2", "STARGLADE_INPUT=" + dir + "/fast.txt"});
  EXPECT_NE(real.exitCode, 0);
  EXPECT_NE(real.err.find("clock lines need STARGLADE_CLOCK=virtual"), std::string::npos)
      << real.err;
  EXPECT_TRUE(Lines(real.out, "start").empty());
}

TEST(Driver, RealClockRunEndsAfterItsFrames) {
  GameRun run = RunGame({"STARGLADE_FRAMES=3"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Lines(run.out, "frame ").size(), 3u);
}

TEST(Driver, JournalKeysReachKeyTableAndWindowAtTheirFrame) {
  TempFolder folder("driver");
  std::string dir = folder.str();
  WriteFile(dir + "/keys.txt",
            "# a journal\n"
            "0 key SPACE down\n"
            "2 key A down   # held for two frames\n"
            "4 key a up\n"
            "5 key VK_A down\n"
            "5 key A up\n"
            "\n"
            "7 key ESCAPE down\n"
            "9 key RETURN down\n");
  GameRun run = RunGame({"STARGLADE_CLOCK=virtual", "STARGLADE_INPUT=" + dir + "/keys.txt"});
  EXPECT_EQ(run.exitCode, 42) << run.err;  // the window procedure quits on Escape
  // Key messages: repeat count 1, scan code, previous-state and transition bits.
  EXPECT_TRUE(Has(run.out, "msg 0 WM_KEYDOWN 32 00390001")) << run.out;
  EXPECT_TRUE(Has(run.out, "msg 2 WM_KEYDOWN 65 001e0001"));
  EXPECT_TRUE(Has(run.out, "msg 4 WM_KEYUP 65 c01e0001"));
  EXPECT_TRUE(Has(run.out, "msg 7 WM_KEYDOWN 27 00010001"));
  // GetAsyncKeyState('A') once a frame: pressed and down, then down, then up; a tap within
  // one frame leaves only the low bit.
  EXPECT_TRUE(Has(run.out, "frame 1 1000016 0000 nojoy"));
  EXPECT_TRUE(Has(run.out, "frame 2 1000033 8001 nojoy"));
  EXPECT_TRUE(Has(run.out, "frame 3 1000050 8000 nojoy"));
  EXPECT_TRUE(Has(run.out, "frame 4 1000066 0000 nojoy"));
  EXPECT_TRUE(Has(run.out, "frame 5 1000083 0001 nojoy"));
  EXPECT_TRUE(Lines(run.out, "frame 8").empty()) << "the run goes on after Escape";
  EXPECT_TRUE(Lines(run.out, "msg 9").empty());
}

TEST(Driver, JournalJoystickLines) {
  TempFolder folder("driver");
  std::string dir = folder.str();
  WriteFile(dir + "/joy.txt",
            "0 joy axis 1 -32768\n"
            "3 joy button 2 down\n"
            "4 joy hat 9000\n"
            "5 joy detach\n");
  GameRun run = RunGame(
      {"STARGLADE_CLOCK=virtual", "STARGLADE_FRAMES=5", "STARGLADE_INPUT=" + dir + "/joy.txt"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  auto frames = Lines(run.out, "frame ");
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[0], "frame 1 1000016 0000 joy1,-32768,0,-1");
  EXPECT_EQ(frames[2], "frame 3 1000050 0000 joy1,-32768,1,-1");
  EXPECT_EQ(frames[3], "frame 4 1000066 0000 joy1,-32768,1,9000");
  EXPECT_EQ(frames[4], "frame 5 1000083 0000 joy0,-32768,1,9000");
}

TEST(Driver, MalformedJournalStopsBeforeTheGameStarts) {
  TempFolder folder("driver");
  std::string dir = folder.str();
  WriteFile(dir + "/bad.txt", "# fine\n1 key A down\n3 key NOSUCHKEY down\n");
  GameRun run = RunGame({"STARGLADE_INPUT=" + dir + "/bad.txt"});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find(dir + "/bad.txt:3: unknown key 'NOSUCHKEY'"), std::string::npos)
      << run.err;
  EXPECT_TRUE(Lines(run.out, "start").empty()) << "WinMain must not run";

  GameRun missing = RunGame({"STARGLADE_INPUT=" + dir + "/none.txt"});
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_NE(missing.err.find(dir + "/none.txt"), std::string::npos) << missing.err;
  EXPECT_TRUE(Lines(missing.out, "start").empty());
}

TEST(Driver, ScreenshotsOfChosenFrames) {
  TempFolder folder("driver");
  std::string dir = folder.str() + "/shots/deeper";  // made as needed
  GameRun run = RunGame({"STARGLADE_CLOCK=virtual", "STARGLADE_FRAMES=5", "STARGLADE_SHOTS=" + dir,
                         "STARGLADE_SHOT_FRAMES=2,4"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Files(dir), (std::vector<std::string>{"frame-000002.png", "frame-000004.png"}));
  testsupport::Picture p;
  ASSERT_TRUE(testsupport::ReadPicture(dir + "/frame-000004.png", &p));
  ASSERT_EQ(p.width, 4);
  ASSERT_EQ(p.height, 2);
  // Frame 4's picture: top row (4, 251, 0), bottom row blue; top-down, alpha dropped.
  EXPECT_EQ(std::vector<uint8_t>(p.bytes.begin(), p.bytes.begin() + 3),
            (std::vector<uint8_t>{4, 251, 0}));
  EXPECT_EQ(std::vector<uint8_t>(p.bytes.begin() + 12, p.bytes.begin() + 15),
            (std::vector<uint8_t>{0, 0, 255}));
}

TEST(Driver, ScreenshotEveryKthFrame) {
  TempFolder folder("driver");
  std::string dir = folder.str();
  GameRun run = RunGame({"STARGLADE_CLOCK=virtual", "STARGLADE_FRAMES=7", "STARGLADE_SHOTS=" + dir,
                         "STARGLADE_SHOT_EVERY=3"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Files(dir), (std::vector<std::string>{"frame-000003.png", "frame-000006.png"}));
}

}  // namespace
