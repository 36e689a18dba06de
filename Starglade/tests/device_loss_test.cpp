// A lost device in every scene of the game: the program runs headless under the virtual
// clock with an input journal that takes it into the scene, the test driver loses the device
// there (STARGLADE_LOSE_DEVICE), and a picture a few frames later shows the scene again. The
// frames before the loss show the same scene, so the check tells that scene from a black or
// broken screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "screen_picture.h"
#include "testsupport/child_process.h"
#include "testsupport/picture.h"
#include "testsupport/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using screen::BoxFill;
using testsupport::Picture;
using screen::Lit;
using screen::Liquid;
using testsupport::ReadPicture;
using screen::Share;

// The title's sky: more blue than red.
bool Sky(uint32_t c) { return (c & 0xFF) > ((c >> 16) & 0xFF); }

// Logo, title ("start"), and the first entry of the script list with Enter held.
const char* const kThroughTheTitle =
    "100 key RETURN down\n"
    "102 key RETURN up\n"
    "160 key DOWN down\n"
    "163 key DOWN up\n"
    "180 key RETURN down\n"
    "183 key RETURN up\n";

// A short first entry (the first mid-stage dialogue, three lines with Enter held) leads to
// the first stage; the same dialogue is its mid-stage dialogue.
const char* const kShortList =
    "DATA/script/mid01.txt 1\n"
    "DATA/script/mid01.txt\n";
// The last adventure first: the result scene follows it, with its three rewards.
const char* const kResultList =
    "DATA/script/adv04.txt,2\n"
    "DATA/script/reward1.txt\n"
    "DATA/script/reward2.txt\n"
    "DATA/script/reward3.txt\n";

enum class Look { Logo, Title, Adventure, Flight, Letterbox, Fight, Result };

struct Case {
  const char* name;
  const char* scriptList;  // null: the demo data's own list
  std::string journal;     // after kThroughTheTitle
  int loseAt;              // the first frame whose Present fails
  int shownBefore;         // a frame of the scene before the loss
  Look look;
};

// The loss lasts two frames: Present fails at loseAt and loseAt + 1, the Reset after the
// first reports the device still lost, the one after the second brings it back, and the
// frame after that is shown again.
constexpr int kLostFrames = 2;
constexpr int kShownAfter = kLostFrames + 3;  // frames from loseAt to the picture checked

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

bool ShowsTheScene(Look look, const Picture& im, std::string* why) {
  auto need = [why](bool ok, const char* what) {
    if (!ok) *why += std::string(what) + "; ";
    return ok;
  };
  switch (look) {
    case Look::Logo:
      return need(Lit(im, 220, 100, 420, 380) > 0.05, "the logo") &
             need(Lit(im, 0, 0, 640, 480) < 0.5, "on black");
    case Look::Title:
      return need(Share(im, 0, 0, 640, 40, Sky) > 0.9, "the blue sky");
    case Look::Adventure:
      return need(Lit(im, 0, 0, 640, 480) > 0.3, "the scene's pictures");
    case Look::Result:
      return need(Lit(im, 0, 0, 640, 480) > 0.3, "the scene's pictures") &
             need(Share(im, 120, 380, 520, 440, BoxFill) > 0.5, "the reward's message box");
    case Look::Flight:
      return need(Lit(im, 0, 0, 640, 50) > 0.95 && Lit(im, 0, 430, 640, 480) > 0.95,
                  "the world over the whole screen") &
             need(Share(im, 585, 85, 600, 275, Liquid) > 0.5, "the HUD's energy bar");
    case Look::Letterbox:
      return need(Lit(im, 0, 0, 640, 50) == 0.0 && Lit(im, 0, 430, 640, 480) == 0.0,
                  "the letterbox bands") &
             need(Lit(im, 0, 60, 640, 420) > 0.9, "the world between them");
    case Look::Fight:
      return need(Lit(im, 0, 0, 640, 50) > 0.95 && Lit(im, 0, 430, 640, 480) > 0.95,
                  "the world over the whole screen") &
             need(Share(im, 585, 85, 600, 275, Liquid) > 0.1, "the HUD's energy bar");
  }
  return false;
}

class DeviceLoss : public ::testing::TestWithParam<Case> {
 protected:
  // The run's pictures and output are kept when the test fails.
  void SetUp() override {
    folder_.KeepOnFailure();
    fs::create_directory(dir_ / "shots");
  }

  // The demo data's run folder, or a copy of it (links) with another script list.
  fs::path RunFolder(const char* scriptList) {
    if (!scriptList) return testsupport::DemoRunFolder();
    fs::path run = dir_ / "run";
    testsupport::LinkDemoData(run);
    fs::remove(run / "DATA" / "script.list");
    std::ofstream(run / "DATA" / "script.list") << scriptList;
    return run;
  }

  int Run(const Case& c, int frames, const std::string& shotFrames) {
    std::ofstream(dir_ / "journal.txt") << kThroughTheTitle << c.journal;
    // dir_ is the runtime folder of the single instance.
    testsupport::ChildOptions o = testsupport::GameRun(STARGLADE_PROGRAM, RunFolder(c.scriptList), dir_);
    for (std::string v : {"STARGLADE_FRAMES=" + std::to_string(frames),
                          "STARGLADE_LOSE_DEVICE=" + std::to_string(c.loseAt) + "," +
                              std::to_string(kLostFrames),
                          "STARGLADE_INPUT=" + (dir_ / "journal.txt").string(),
                          "STARGLADE_SHOTS=" + (dir_ / "shots").string(),
                          "STARGLADE_SHOT_FRAMES=" + shotFrames})
      o.env.push_back(v);
    o.timeoutSeconds = 1500;
    testsupport::ChildResult r = testsupport::RunChild(o);
    output_ = r.err + r.out;
    return r.exitCode;
  }
  Picture Shot(int frame) {
    const std::string name = testsupport::ShotName(frame);
    Picture im;
    EXPECT_TRUE(ReadPicture(dir_ / "shots" / name, &im)) << name;
    return im;
  }

  testsupport::TempFolder folder_{"device-loss"};
  const fs::path dir_ = folder_.path();
  std::string output_;
};

TEST_P(DeviceLoss, TheSceneIsShownAgainAFewFramesAfterTheLoss) {
  const Case& c = GetParam();
  const int after = c.loseAt + kShownAfter;
  ASSERT_EQ(Run(c, after, std::to_string(c.shownBefore) + "," + std::to_string(after)), 0)
      << output_;
  Picture before = Shot(c.shownBefore), shown = Shot(after);
  ASSERT_EQ(shown.width, 640) << output_;
  std::string why;
  EXPECT_TRUE(ShowsTheScene(c.look, before, &why)) << "before the loss, missing: " << why;
  why.clear();
  EXPECT_TRUE(ShowsTheScene(c.look, shown, &why)) << "after the loss, missing: " << why;

  // The loss is told once and no Reset was refused: the device's lines and the game's own.
  // (A loaded machine may add the mixer's or the clock's notes on late worker threads.)
  std::istringstream lines(output_);
  std::vector<std::string> told;
  for (std::string line; std::getline(lines, line);)
    if (line.find("Present") != std::string::npos || line.find("Reset") != std::string::npos ||
        line.rfind("[Starglade]", 0) == 0)
      told.push_back(line);
  ASSERT_EQ(told.size(), 1u) << output_;
  EXPECT_EQ(told[0], "[platform] Present: the device is lost (STARGLADE_LOSE_DEVICE)");
}

INSTANTIATE_TEST_SUITE_P(
    EveryScene, DeviceLoss,
    ::testing::Values(
        // The logo fading in, the title with the player idle, the first adventure.
        Case{"Logo", nullptr, "", 40, 35, Look::Logo},
        Case{"Title", nullptr, "", 150, 140, Look::Title},
        Case{"Adventure", nullptr, "400 key RETURN down\n", 330, 320, Look::Adventure},
        // The first stage: its intro cut-scene in the letterbox, then free flight with the
        // HUD; with the stage clock fast, the dialogue comes at once and the boss's intro
        // is followed by the fight from about frame 2000.
        Case{"CutScene", kShortList, "200 key RETURN down\n", 400, 380, Look::Letterbox},
        Case{"Flight", kShortList, "200 key RETURN down\n", 850, 825, Look::Flight},
        Case{"BossFight", kShortList, "200 key RETURN down\n780 clock rate 60\n", 2100, 2050,
             Look::Fight},
        // The last adventure with Enter held, then the result scene's reward waiting for it.
        Case{"Result", kResultList, "200 key RETURN down\n762 key RETURN up\n", 800, 790,
             Look::Result}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
