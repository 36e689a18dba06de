// The whole road, headless under the virtual clock with an input journal: the logo, the
// title, the first adventure (Enter held), the stage intro in its letterbox, then
// flight with the gun; then flight with gun and missiles until the energy runs out, the
// game-over dive and overlay, and the title again; and (a long run, kept out of the default
// set) the mid-stage dialogue over the flight. Screenshots at chosen frames are checked for
// what each scene shows.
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

using screen::BoxFill;
using testsupport::Picture;
using screen::Lit;
using screen::Liquid;
using testsupport::ReadPicture;
using screen::Share;

// Logo, title ("start"), the first adventure with Enter held; the stage's flight begins
// near frame 1200.
const char* const kToTheStage =
    "100 key RETURN down\n"
    "102 key RETURN up\n"
    "160 key DOWN down\n"
    "163 key DOWN up\n"
    "180 key RETURN down\n"
    "183 key RETURN up\n"
    "400 key RETURN down\n"
    "1150 key RETURN up\n";

class Road : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed comparison keeps its pictures for a look.
    folder_.KeepOnFailure();
    std::filesystem::create_directory(dir_ + "/shots");
  }
  // A screenshot against its reference in ref/; STARGLADE_ROAD_NEW_REFS=1 writes it instead.
  std::string Compare(int frame, const char* name) {
    return testsupport::CompareWithReference(dir_ + "/shots/" + testsupport::ShotName(frame),
                                             STARGLADE_ROAD_REFS, name, dir_,
                                             "STARGLADE_ROAD_NEW_REFS");
  }

  // Runs the game for frames frames with the journal; the exit status.
  int Run(const std::string& journal, int frames, const std::string& shotFrames) {
    std::ofstream(dir_ + "/journal.txt") << journal;
    // A runtime folder of its own: the single-instance rule must not meet another game
    // that a parallel test (or a player) runs.
    testsupport::ChildOptions o = testsupport::GameRun(STARGLADE_ROAD_EXE, testsupport::DemoRunFolder(), dir_);
    o.env.push_back("STARGLADE_FRAMES=" + std::to_string(frames));
    o.env.push_back("STARGLADE_INPUT=" + dir_ + "/journal.txt");
    o.env.push_back("STARGLADE_SHOTS=" + dir_ + "/shots");
    o.env.push_back("STARGLADE_SHOT_FRAMES=" + shotFrames);
    o.timeoutSeconds = 1500;
    testsupport::ChildResult r = testsupport::RunChild(o);
    output_ = r.err + r.out;
    return r.exitCode;
  }
  Picture Shot(int frame) {
    const std::string name = "/shots/" + testsupport::ShotName(frame);
    Picture im;
    EXPECT_TRUE(ReadPicture(dir_ + name, &im)) << name;
    return im;
  }

  testsupport::TempFolder folder_{"road"};
  const std::string dir_ = folder_.str();
  std::string output_;
};

TEST_F(Road, LogoAdventureIntroAndFlight) {
  // Enter leaves the logo at once; in the title the cursor goes down onto "start" and Enter
  // chooses it; Enter is then held through the adventure (it resumes the script every second
  // frame), and the gun fires from frame 1250.
  const char* journal =
      "100 key RETURN down\n"
      "102 key RETURN up\n"
      "160 key DOWN down\n"
      "163 key DOWN up\n"
      "180 key RETURN down\n"
      "183 key RETURN up\n"
      "400 key RETURN down\n"
      "1150 key RETURN up\n"
      "1250 key SPACE down\n"
      "1400 key SPACE up\n";
  ASSERT_EQ(Run(journal, 1300, "60,150,320,500,1280"), 0) << output_;
  ASSERT_TRUE(std::filesystem::exists(dir_ + "/shots/frame-001280.png")) << output_;
  // Every file of the demo data was there: no stage, texture or script reported missing.
  EXPECT_EQ(output_.find("Load_Stage"), std::string::npos) << output_;
  EXPECT_EQ(output_.find("Texture_Manager"), std::string::npos) << output_;
  EXPECT_EQ(output_.find("[stage]"), std::string::npos) << output_;

  Picture logo = Shot(60);
  ASSERT_EQ(logo.width, 640);
  EXPECT_GT(Lit(logo, 220, 100, 420, 380), 0.05);  // the logo fading in
  EXPECT_LT(Lit(logo, 0, 0, 640, 480), 0.5);       // on black

  Picture title = Shot(150);
  EXPECT_GT(Lit(title, 0, 0, 640, 480), 0.9);  // the sky of the title's backdrop

  Picture adventure = Shot(320);
  EXPECT_GT(Lit(adventure, 0, 0, 640, 480), 0.9);  // the adventure's picture

  // The intro cut-scene: the world in the letterbox, black bands of 50 pixels.
  Picture intro = Shot(500);
  EXPECT_EQ(Lit(intro, 0, 0, 640, 50), 0.0);
  EXPECT_EQ(Lit(intro, 0, 430, 640, 480), 0.0);
  EXPECT_GT(Lit(intro, 0, 60, 640, 420), 0.9);

  // Each scene against its reference picture.
  EXPECT_EQ(Compare(60, "logo"), "");
  EXPECT_EQ(Compare(150, "title"), "");
  EXPECT_EQ(Compare(320, "adventure"), "");
  EXPECT_EQ(Compare(500, "stage1_intro"), "");
  EXPECT_EQ(Compare(1280, "stage1_flight"), "");

  // Flight: the whole screen is the world with the HUD over it; the energy bar is full.
  Picture flight = Shot(1280);
  EXPECT_GT(Lit(flight, 0, 0, 640, 50), 0.95);
  EXPECT_GT(Lit(flight, 0, 430, 640, 480), 0.95);
  EXPECT_NE(flight.At(590, 100), intro.At(590, 100));
}

TEST_F(Road, FireUntilTheEnergyRunsOutThenGameOverAndTheTitle) {
  // Gun and missiles held, no steering: the formations wear the energy down in about 1700
  // frames of flight, the dive and the failure overlay take 600 frames, then the title.
  std::string journal = std::string(kToTheStage) +
                        "1250 key SPACE down\n"
                        "1250 key C down\n";
  ASSERT_EQ(Run(journal, 3520, "1500,2850,3000,3250,3450,3510"), 0) << output_;
  ASSERT_TRUE(std::filesystem::exists(dir_ + "/shots/frame-003510.png")) << output_;
  EXPECT_EQ(output_.find("[stage]"), std::string::npos) << output_;

  // The energy bar goes from full to nearly empty; the score has moved (shots and missiles
  // hit).
  Picture early = Shot(1500), late = Shot(2850);
  EXPECT_GT(Share(early, 585, 85, 600, 275, Liquid), 0.9);
  EXPECT_LT(Share(late, 585, 85, 600, 275, Liquid), 0.25);
  int scoreChanged = 0;
  for (int y = 40; y < 70; ++y)
    for (int x = 60; x < 210; ++x) scoreChanged += early.At(x, y) != late.At(x, y);
  EXPECT_GT(scoreChanged, 100);

  // The game-over dive: the world in the letterbox, without the HUD.
  Picture dive = Shot(3000);
  EXPECT_EQ(Lit(dive, 0, 0, 640, 50), 0.0);
  EXPECT_GT(Lit(dive, 0, 80, 640, 420), 0.9);
  EXPECT_LT(Share(dive, 585, 85, 600, 275, Liquid), 0.05);
  // The failure overlay, then black, then the title again.
  Picture overlay = Shot(3250);
  EXPECT_LT(Lit(overlay, 0, 0, 640, 200), 0.05);
  EXPECT_GT(Lit(overlay, 0, 360, 640, 480), 0.9);
  EXPECT_LT(Lit(Shot(3450), 0, 0, 640, 480), 0.01);
  // Both game-over pictures against their references.
  EXPECT_EQ(Compare(3000, "gameover_dive"), "");
  EXPECT_EQ(Compare(3250, "gameover_overlay"), "");
  Picture title = Shot(3510);
  EXPECT_GT(Lit(title, 0, 0, 640, 480), 0.9);
  EXPECT_EQ(Share(title, 585, 85, 600, 275, Liquid), 0.0);  // no HUD
}

// Long (about 11,800 frames; minutes on a software renderer), so not in the default set: run
// with --gtest_also_run_disabled_tests. Gun and missiles held, a turn to the left every ten
// seconds: the salvo rule keeps the craft alive through the 185 seconds to the dialogue.
TEST_F(Road, DISABLED_LongFlightReachesTheMidStageDialogue) {
  std::string journal = std::string(kToTheStage) +
                        "1250 key SPACE down\n"
                        "1250 key C down\n";
  for (int f = 1400; f < 11800; f += 600)
    journal += std::to_string(f) + " key A down\n" + std::to_string(f + 120) + " key A up\n";
  ASSERT_EQ(Run(journal, 11760, "11400,11750"), 0) << output_;
  Picture flight = Shot(11400), dialogue = Shot(11750);
  // Still in flight with energy left; then the dialogue box over the flight, the HUD gone.
  EXPECT_GT(Share(flight, 585, 85, 600, 275, Liquid), 0.1);
  EXPECT_LT(Share(flight, 120, 380, 520, 440, BoxFill), 0.1);
  EXPECT_GT(Share(dialogue, 120, 380, 520, 440, BoxFill), 0.5);
  EXPECT_GT(Lit(dialogue, 0, 0, 640, 50), 0.95);
  EXPECT_EQ(Share(dialogue, 585, 85, 600, 275, Liquid), 0.0);
}

}  // namespace
