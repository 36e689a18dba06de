// The title and result scenes run for real: a program that starts at either scene, in a copy
// of the run folder of its own, headless, on the virtual clock, driven by an input journal;
// its screenshots are compared with reference pictures, its message boxes read from stderr.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/picture.h"
#include "testsupport/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Picture;
using testsupport::ReadPicture;

bool AllOf(const Picture& p, uint8_t value) {
  return !p.empty() && std::all_of(p.bytes.begin(), p.bytes.end(), [&](uint8_t v) { return v == value; });
}

// The mean colour of a rectangle, as r, g, b.
std::vector<double> Mean(const Picture& p, unsigned x0, unsigned y0, unsigned x1, unsigned y1) {
  std::vector<double> m(3, 0.0);
  for (unsigned y = y0; y < y1; ++y)
    for (unsigned x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c) m[c] += p.bytes[(size_t(y) * p.width + x) * 3 + c];
  for (double& v : m) v /= double(x1 - x0) * (y1 - y0);
  return m;
}

class SceneRunTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::CopyDemoData(dir_ / "run"); }

  void Journal(const std::string& text) { std::ofstream(dir_ / "journal.txt") << text; }
  void Remove(const char* file) { ASSERT_TRUE(fs::remove(dir_ / "run" / file)) << file; }

  // Runs the program to its end; the exit code (-1: stopped after a generous limit).
  int Run(std::vector<std::string> extra, const char* programPath = STARGLADE_SCENE_RUNNER) {
    // The game's single-instance lock lives in the runtime folder: one of the test's own.
    testsupport::ChildOptions o = testsupport::GameRun(programPath, dir_ / "run", dir_ / "runtime");
    o.env.push_back("STARGLADE_SHOTS=" + (dir_ / "shots").string());
    if (fs::exists(dir_ / "journal.txt"))
      o.env.push_back("STARGLADE_INPUT=" + (dir_ / "journal.txt").string());
    o.env.insert(o.env.end(), extra.begin(), extra.end());
    o.timeoutSeconds = 100;
    testsupport::ChildResult r = testsupport::RunChild(o);
    EXPECT_TRUE(r.started) << r.err;
    stderr_ = r.err;
    return r.exitCode;
  }

  Picture Shot(int frame) { return ReadPicture(dir_ / "shots" / testsupport::ShotName(frame)); }
  // The screenshot of a frame against its reference. With STARGLADE_SCENES_NEW_REFS=1 the
  // shot becomes the reference instead (look at it before committing it).
  ::testing::AssertionResult Matches(int frame, const char* ref) {
    std::string why = testsupport::CompareWithReference(
        dir_ / "shots" / testsupport::ShotName(frame), STARGLADE_SCENES_REFS,
        fs::path(ref).stem().string(), "", "STARGLADE_SCENES_NEW_REFS");
    if (why.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << why;
  }
  // Lines of stderr that contain text (the repeat summaries of the box log not counted).
  int Lines(const std::string& text) const {
    std::istringstream in(stderr_);
    int n = 0;
    for (std::string line; std::getline(in, line);)
      n += line.find(text) != std::string::npos && line.find(" times)") == std::string::npos;
    return n;
  }
  // The runner's last line: where the program stood at its end.
  std::string End() const {
    size_t at = stderr_.rfind("[runner] ");
    return at == std::string::npos ? "" : stderr_.substr(at + 9, stderr_.find('\n', at) - at - 9);
  }

  testsupport::TempFolder folder_{"scenes"};
  const fs::path dir_ = folder_.path();
  std::string stderr_;
};

std::string Press(int frame, const char* key) {
  return std::to_string(frame) + " key " + key + " down\n" + std::to_string(frame + 1) +
         " key " + key + " up\n";
}

// Enter every 25 frames: each message of a reward script waits for it.
std::string EnterEvery25(int upTo) {
  std::string j;
  for (int f = 25; f <= upTo; f += 25) j += Press(f, "RETURN");
  return j;
}

TEST_F(SceneRunTest, StartFadesToWhiteWhileTheCraftFliesOffAndTheFirstAdventureFollows) {
  // Enter before any cursor move decides nothing; Down selects "start"; Enter decides.
  Journal(Press(20, "RETURN") + Press(40, "DOWN") + Press(60, "RETURN"));
  std::string frames = "STARGLADE_SHOT_FRAMES=30,38,50,62,90,140,250";
  for (int f = 160; f <= 180; ++f) frames += "," + std::to_string(f);
  ASSERT_EQ(Run({"STARGLADE_FRAMES=260", frames}), 0);
  EXPECT_TRUE(Matches(30, "title.png"));
  EXPECT_TRUE(Matches(50, "title_start.png"));
  EXPECT_TRUE(Matches(140, "title_fade.png"));
  // The decision's frame is shown; the fade waits 400 ms, then needs 85 frames.
  Picture decided = Shot(62);
  ASSERT_FALSE(decided.empty());
  int opaque = 0;
  for (int f = 160; f <= 180 && !opaque; ++f)
    if (AllOf(Shot(f), 255)) opaque = f;
  EXPECT_EQ(opaque, 61 + 24 + 85) << "the first all-white frame";
  EXPECT_FALSE(AllOf(Shot(opaque - 1), 255));
  EXPECT_FALSE(AllOf(Shot(250), 255));  // the adventure's own picture
  EXPECT_EQ(End(), "scene=adventure line=1 scripter=1");
  EXPECT_EQ(Lines("[Starglade"), 0) << stderr_;
}

TEST_F(SceneRunTest, HoldingOShowsTheControlsCardWholeAndOpaqueOverTheAdventure) {
  // The first adventure starts once the white fade is opaque (frame 170). The same run twice:
  // without O, then with O held from frame 240 to 270.
  const std::string start = Press(40, "DOWN") + Press(60, "RETURN");
  const std::vector<std::string> env = {"STARGLADE_FRAMES=280", "STARGLADE_SHOT_FRAMES=260,275"};
  Journal(start);
  ASSERT_EQ(Run(env), 0);
  Picture plain = Shot(260), plainAfter = Shot(275);
  fs::remove_all(dir_ / "shots");
  Journal(start + "240 key O down\n270 key O up\n");
  ASSERT_EQ(Run(env), 0);
  Picture held = Shot(260), after = Shot(275);
  ASSERT_FALSE(plain.empty());
  ASSERT_FALSE(held.empty());
  // The card covers the top-left 512 x 256 to its very corners, in its own navy, with no
  // key colour; the rest of the adventure is as it was.
  for (auto [x, y] : {std::pair{0u, 0u}, {511u, 0u}, {0u, 255u}, {511u, 255u}, {3u, 3u}}) {
    std::vector<double> c = Mean(held, x, y, x + 1, y + 1);
    EXPECT_NEAR(c[0], 0x1B, 6) << x << "," << y;
    EXPECT_NEAR(c[1], 0x2A, 6) << x << "," << y;
    EXPECT_NEAR(c[2], 0x4A, 6) << x << "," << y;
  }
  std::vector<double> inside = Mean(held, 40, 236, 480, 250);
  EXPECT_LT(inside[0], 40.0);  // the card's deep navy under its last line
  EXPECT_GT(inside[2], inside[0]);
  std::vector<double> outside = Mean(held, 512, 0, 640, 480), was = Mean(plain, 512, 0, 640, 480);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(outside[c], was[c], 1.0);
  // Let go, the card is gone.
  std::vector<double> corner = Mean(after, 0, 0, 512, 256), bare = Mean(plainAfter, 0, 0, 512, 256);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(corner[c], bare[c], 1.0);
  EXPECT_EQ(Lines("[Starglade"), 0) << stderr_;
}

TEST_F(SceneRunTest, TheGameGoesFromTheLogoThroughTheTitleIntoTheFirstAdventure) {
  // Enter leaves the logo on frame 11; the title's frame 30 is then the game's frame 41.
  Journal(Press(10, "RETURN") + Press(50, "DOWN") + Press(70, "RETURN"));
  ASSERT_EQ(Run({"STARGLADE_FRAMES=330", "STARGLADE_SHOT_FRAMES=41,330"}, STARGLADE_SCENES_GAME),
            0);
  EXPECT_TRUE(Matches(41, "title.png"));
  EXPECT_TRUE(Matches(330, "adventure_first.png"));
  EXPECT_EQ(Lines("[Starglade"), 0) << stderr_;
}

TEST_F(SceneRunTest, TheJoystickMovesTheCursorWithRepeatAndOptionStartsLikeStart) {
  // Held down from frame 41: a move at once and one more 150 ms later ("option").
  Journal(
      "40 joy axis 1 32767\n54 joy axis 1 0\n"
      "70 joy button 1 down\n71 joy button 1 up\n");
  ASSERT_EQ(Run({"STARGLADE_FRAMES=260", "STARGLADE_SHOT_FRAMES=65,250"}), 0);
  EXPECT_TRUE(Matches(65, "title_option.png"));
  EXPECT_EQ(End(), "scene=adventure line=1 scripter=1");
}

TEST_F(SceneRunTest, EndLeavesTheProgram) {
  Journal(Press(40, "DOWN") + Press(60, "DOWN") + Press(80, "DOWN") + Press(100, "RETURN"));
  ASSERT_EQ(Run({"STARGLADE_FRAMES=400", "STARGLADE_SHOT_FRAMES=95,150"}), 0);
  EXPECT_TRUE(Matches(95, "title_end.png"));
  EXPECT_TRUE(Shot(150).empty());  // ended on the decision, long before the frame limit
}

TEST_F(SceneRunTest, TheTitleAfterAStageIsDrawnWithoutTheStagesFog) {
  ASSERT_EQ(Run({"STARGLADE_FRAMES=40", "STARGLADE_SHOT_FRAMES=30", "STARGLADE_FOG=1"}), 0);
  EXPECT_TRUE(Matches(30, "title.png"));
}

TEST_F(SceneRunTest, AStageLostDuringItsDialogueLeavesNoneOfTheDialoguesLayersOnTheTitle) {
  // A dialogue that outlasts the game over's 600 frames: a face, then eight waits of 3 s.
  std::string dialogue =
      "lycrl[40,\"face\"]|\n"
      "lycrs[\"face\",1,\"mina\",\"DATA/bitmap/ADV/face_mina.png\",96,378,0,0,0,0,0,0,0]|\n";
  for (int i = 0; i < 8; ++i) dialogue += "lyvis[\"face\",1]@\n";
  dialogue += "lydel[\"face\"]|\nend[]\n";
  std::ofstream(dir_ / "run/DATA/script/mid01.txt", std::ios::binary) << dialogue;
  ASSERT_EQ(Run({"STARGLADE_START=dialogue", "STARGLADE_FRAMES=1400"}), 0);
  // The one picture saved: the title's 30th frame.
  std::vector<fs::path> shots;
  if (fs::exists(dir_ / "shots"))
    for (const auto& e : fs::directory_iterator(dir_ / "shots")) shots.push_back(e.path());
  ASSERT_EQ(shots.size(), 1u) << stderr_;
  Picture title = ReadPicture(shots[0]);
  ASSERT_FALSE(title.empty());
  // Where the dialogue showed its face (the red-haired mechanic), the title's cool sky and
  // clouds only: no warm pixel.
  int warm = 0;
  for (unsigned y = 378; y < 442; ++y)
    for (unsigned x = 96; x < 160; ++x) {
      const uint8_t* p = &title.bytes[(size_t(y) * title.width + x) * 3];
      warm += p[0] > p[2] + 30;
    }
  EXPECT_EQ(warm, 0);
  EXPECT_EQ(End(), "scene=title line=0 scripter=-1");
}

TEST_F(SceneRunTest, TheResultRunsItsChainBetweenTheScriptsStopsAndEndsAtTheTitle) {
  Journal(EnterEvery25(1000));
  std::string frames = "STARGLADE_SHOT_FRAMES=100,150,450,500,700";
  ASSERT_EQ(Run({"STARGLADE_START=result", "STARGLADE_RESULT_SCORE=9000", "STARGLADE_FOG=1",
                 "STARGLADE_FRAMES=720", frames}),
            0);
  EXPECT_TRUE(Matches(100, "result_glow.png"));       // before the drop
  EXPECT_TRUE(Matches(150, "result_landed.png"));     // the second part of the script
  EXPECT_TRUE(Matches(450, "result_pulse.png"));      // "f" pulsing
  EXPECT_TRUE(Matches(500, "result_reward3.png"));    // the medal of the third reward
  // Back at the title with the script list reset and the reward script closed; the stage's
  // fog is gone there too.
  EXPECT_EQ(End(), "scene=title line=0 scripter=0");
  Picture title = Shot(700);
  ASSERT_FALSE(title.empty());
  std::vector<double> sky = Mean(title, 0, 0, 640, 40);
  EXPECT_GT(sky[2], sky[0]);  // blue sky, not the stage's orange fog
  EXPECT_EQ(Lines("[Starglade"), 0) << stderr_;
}

TEST_F(SceneRunTest, HoldingSpaceFreezesTheResultOnBlackFramesUntilItIsLetGo) {
  Journal(EnterEvery25(1000) + "160 key SPACE down\n200 key SPACE up\n");
  ASSERT_EQ(Run({"STARGLADE_START=result", "STARGLADE_RESULT_SCORE=9000",
                 "STARGLADE_FRAMES=760", "STARGLADE_SHOT_FRAMES=170,199"}),
            0);
  EXPECT_TRUE(AllOf(Shot(170), 0));
  EXPECT_TRUE(AllOf(Shot(199), 0));
  EXPECT_EQ(End(), "scene=title line=0 scripter=0");  // the chain went on where it was
}

TEST_F(SceneRunTest, TheScoreChoosesTheReward) {
  const struct {
    const char* score;
    const char* ref;
  } cases[] = {{"5199", "result_reward1.png"}, {"5200", "result_reward2.png"}};
  for (auto c : cases) {
    Journal(EnterEvery25(600));
    ASSERT_EQ(Run({"STARGLADE_START=result", std::string("STARGLADE_RESULT_SCORE=") + c.score,
                   "STARGLADE_FRAMES=500", "STARGLADE_SHOT_FRAMES=500"}),
              0);
    EXPECT_TRUE(Matches(500, c.ref)) << c.score;
    fs::remove_all(dir_ / "shots");
  }
}

TEST_F(SceneRunTest, FLeavesTheResultAtOnceAndANewGameStartsFromTheFirstEntry) {
  // F during the first part of the script; then start a new game from the title.
  Journal(Press(30, "F") + Press(80, "DOWN") + Press(100, "RETURN"));
  ASSERT_EQ(Run({"STARGLADE_START=result", "STARGLADE_RESULT_SCORE=9000",
                 "STARGLADE_FRAMES=330", "STARGLADE_SHOT_FRAMES=60,320"}),
            0);
  Picture title = Shot(60);
  ASSERT_FALSE(title.empty());
  std::vector<double> sky = Mean(title, 0, 0, 640, 40);
  EXPECT_GT(sky[2], 150.0);  // the title's sky
  // The first adventure runs in a fresh interpreter: the reward script is not underneath.
  EXPECT_EQ(End(), "scene=adventure line=1 scripter=1");
  EXPECT_TRUE(Matches(320, "adventure_first.png"));
}

TEST_F(SceneRunTest, AMissingBackdropMeshIsToldOnceAndEndsTheProgram) {
  Remove("DATA/xfile/puro.x");
  ASSERT_EQ(Run({"STARGLADE_FRAMES=100", "STARGLADE_SHOT_EVERY=1"}), 0);
  EXPECT_EQ(Lines("[NOTO FOUND] XFILE:puro.x"), 1) << stderr_;
  EXPECT_EQ(Lines("[Starglade エラー] Xファイルの読み込みに失敗しました。強制終了します。"), 1)
      << stderr_;
  EXPECT_FALSE(fs::exists(dir_ / "shots"));  // not one frame
}

TEST_F(SceneRunTest, MissingTitleMusicAndImagesLeaveATitleThatStillWorks) {
  Remove("DATA/sound/loop17.ogg");
  Remove("DATA/bitmap/smoke.png");
  Remove("DATA/bitmap/S.png");
  Journal(Press(40, "DOWN") + Press(60, "RETURN"));
  ASSERT_EQ(Run({"STARGLADE_FRAMES=260", "STARGLADE_SHOT_FRAMES=50,250"}), 0);
  EXPECT_EQ(Lines("[Starglade] Wavファイルのロードに失敗しました"), 1) << stderr_;
  EXPECT_EQ(Lines("smoke.png"), 1) << stderr_;
  EXPECT_TRUE(Matches(50, "title_bare.png"));
  EXPECT_EQ(End(), "scene=adventure line=1 scripter=1");
}

TEST_F(SceneRunTest, MissingResultMediaLeaveAResultThatStillEnds) {
  for (const char* f : {"DATA/bitmap/hikari.png", "DATA/sound/result/r-bgm.ogg",
                        "DATA/sound/result/rakka.wav", "DATA/sound/result/PutG@11.wav",
                        "DATA/sound/result/DishF@16.wav", "DATA/xfile/f.x", "DATA/xfile/rei.x"})
    Remove(f);
  Journal(EnterEvery25(1000));
  ASSERT_EQ(Run({"STARGLADE_START=result", "STARGLADE_RESULT_SCORE=9000",
                 "STARGLADE_FRAMES=720", "STARGLADE_SHOT_FRAMES=150"}),
            0);
  // Told by the texture store once, not on every frame the glow looks for it.
  EXPECT_EQ(Lines("[DATA/bitmap/hikari.png]"), 1) << stderr_;
  EXPECT_EQ(End(), "scene=title line=0 scripter=0");
  EXPECT_TRUE(Matches(150, "result_bare.png"));
}

}  // namespace
