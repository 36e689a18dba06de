// The whole game, headless under the virtual clock: the autopilot program plays from the
// logo through the title, every adventure, the three stages with their mid-stage dialogues
// and bosses, the last adventure and the result scene back to the title, then starts a
// second game and checks it starts as fresh as the first. The test reads the autopilot's
// report and the pictures it asked for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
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
using screen::Liquid;
using testsupport::ReadPicture;
using screen::Share;

bool NotBlack(uint32_t c) { return c != 0; }
// The title's sky: more blue than red.
bool Sky(uint32_t c) { return (c & 0xFF) > ((c >> 16) & 0xFF); }

// One "[walk] <frame> <what> key=value ..." line.
struct Report {
  long frame = 0;
  std::string what;
  std::string word;  // the word after what (a scene's or phase's name, a shot's name)
  std::map<std::string, std::string> values;
  long Int(const std::string& key) const {
    auto it = values.find(key);
    return it == values.end() ? -1 : std::atol(it->second.c_str());
  }
};

std::vector<Report> ParseReports(const std::string& text, std::vector<std::string>* others) {
  std::vector<Report> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("[walk]   ", 0) == 0) continue;  // detail under a fight line
    if (line.rfind("[walk] ", 0) != 0) {
      others->push_back(line);
      continue;
    }
    std::istringstream words(line.substr(7));
    Report r;
    words >> r.frame >> r.what;
    for (std::string w; words >> w;) {
      size_t eq = w.find('=');
      if (eq == std::string::npos)
        r.word = w;
      else
        r.values[w.substr(0, eq)] = w.substr(eq + 1);
    }
    out.push_back(r);
  }
  return out;
}

class Walk : public ::testing::Test {
 protected:
  // The pictures stay for a look when the walk failed.
  void SetUp() override { folder_.KeepOnFailure(); }

  int Run(int frames) {
    // dir_ is the runtime folder of the single instance.
    testsupport::ChildOptions o = testsupport::GameRun(STARGLADE_WALK_EXE, testsupport::DemoRunFolder(), dir_);
    // The longest test: it runs on beside the others and then alone, so the renderer may
    // take a few more threads than the rest.
    o.env.push_back("LP_NUM_THREADS=6");
    o.env.push_back("STARGLADE_FRAMES=" + std::to_string(frames));
    o.env.push_back("STARGLADE_SHOTS=" + dir_ + "/shots");
    o.timeoutSeconds = 2300;
    testsupport::ChildResult r = testsupport::RunChild(o);
    output_ = r.err + r.out;
    return r.exitCode;
  }
  Picture Shot(long reportFrame) {
    // A shot asked for after frame F is the picture of frame F + 1.
    char name[40];
    snprintf(name, sizeof name, "/shots/frame-%06ld.png", reportFrame + 1);
    Picture im;
    EXPECT_TRUE(ReadPicture(dir_ + name, &im)) << name;
    return im;
  }

  testsupport::TempFolder folder_{"walk"};
  const std::string dir_ = folder_.str();
  std::string output_;
};

TEST_F(Walk, TheWholeGameFromTheLogoBackToTheTitleThenASecondGameStartsFresh) {
  // The autopilot presses Escape once the second game flies; the frame limit only stops a
  // walk that went wrong.
  ASSERT_EQ(Run(40000), 0) << output_;
  std::vector<std::string> others;
  std::vector<Report> reports = ParseReports(output_, &others);
  // Nothing complained: no box, no missing file, no failed call.
  EXPECT_TRUE(others.empty()) << others.front();
  for (const Report& r : reports) {
    EXPECT_NE(r.what, "stuck") << "frame " << r.frame << ": stuck in " << r.word;
    EXPECT_NE(r.what, "failed") << "frame " << r.frame << ": stage " << r.Int("stage") << " lost";
  }

  // The scene graph, in order: name and script list position on entry.
  std::vector<std::string> scenes;
  for (const Report& r : reports)
    if (r.what == "scene")
      scenes.push_back(r.word + (r.word == "adventure" ? ":" + std::to_string(r.Int("line")) : "") +
                       (r.word == "stage" ? ":" + std::to_string(r.Int("stage")) : ""));
  const std::vector<std::string> expected = {
      "logo",        "title",   "fade",        "adventure:1", "stage:0",
      "adventure:3", "stage:1", "adventure:5", "stage:2",     "adventure:7",
      "result",      "title",   "fade",        "adventure:1", "stage:0"};
  EXPECT_EQ(scenes, expected) << output_;

  // Each stage of the first game: flight, the dialogue, the boss, the fight (flight again,
  // with the boss), cleared; the score grows from stage to stage and reaches the result.
  long secondTitle = 0;
  for (const Report& r : reports)
    if (r.what == "title" && r.Int("game") == 2) secondTitle = r.frame;
  ASSERT_GT(secondTitle, 0) << output_;
  long lastScore = 0;
  for (int stage = 0; stage < 3; ++stage) {
    std::vector<std::string> course;
    long cleared = -1;
    for (const Report& r : reports) {
      if (r.frame >= secondTitle || r.Int("stage") != stage) continue;
      if (r.what == "phase") course.push_back(r.word);
      if (r.what == "cleared") {
        course.push_back("cleared");
        cleared = r.Int("score");
      }
    }
    const std::vector<std::string> path = {"flight", "dialogue", "boss", "flight", "cleared"};
    EXPECT_EQ(course, path) << "stage " << stage;
    EXPECT_GT(cleared, lastScore) << "stage " << stage;
    lastScore = cleared;
  }
  bool resultScoreSeen = false;
  for (const Report& r : reports)
    if (r.what == "scene" && r.word == "result") {
      EXPECT_EQ(r.Int("score"), lastScore);
      resultScoreSeen = true;
    }
  EXPECT_TRUE(resultScoreSeen);

  // Both titles are drawn without the stage's fog; the second game starts where the first
  // did: first stage, no score, the first entry of the script list behind it, no boss.
  int titles = 0;
  for (const Report& r : reports) {
    if (r.what == "title") {
      ++titles;
      EXPECT_EQ(r.Int("fog"), 0) << "title of game " << r.Int("game");
    }
    if (r.what == "fresh") {
      EXPECT_EQ(r.Int("stage"), 0);
      EXPECT_EQ(r.Int("score"), 0);
      EXPECT_EQ(r.Int("carried"), 0);
      EXPECT_EQ(r.Int("line"), 1);
      EXPECT_EQ(r.Int("boss"), 0);
    }
  }
  EXPECT_EQ(titles, 2);

  // The pictures: each shows what its scene draws.
  std::map<std::string, int> seen;
  for (const Report& r : reports) {
    if (r.what != "shot") continue;
    ++seen[r.word];
    Picture im = Shot(r.frame);
    if (im.width != 640 || im.height != 480) {
      ADD_FAILURE() << r.word << " at " << r.frame << ": no 640 x 480 picture";
      continue;
    }
    SCOPED_TRACE(r.word + " at frame " + std::to_string(r.frame + 1));
    if (r.word == "logo") {
      EXPECT_GT(Share(im, 220, 100, 420, 380, NotBlack), 0.05);  // the logo on black
      EXPECT_LT(Share(im, 0, 0, 640, 480, NotBlack), 0.5);
    } else if (r.word == "title") {
      EXPECT_GT(Share(im, 0, 0, 640, 40, Sky), 0.9);  // blue sky, not the orange fog
    } else if (r.word == "adventure" || r.word == "result") {
      EXPECT_GT(Share(im, 0, 0, 640, 480, NotBlack), 0.3);
    } else if (r.word == "dialogue") {
      // The dialogue box over the flight; no HUD, no letterbox.
      EXPECT_GT(Share(im, 120, 380, 520, 440, BoxFill), 0.5);
      EXPECT_EQ(Share(im, 585, 85, 600, 275, Liquid), 0.0);
      EXPECT_GT(Share(im, 0, 0, 640, 50, NotBlack), 0.95);
    } else if (r.word == "flight" || r.word == "fight") {
      // The whole screen is the world, no letterbox (the energy left is in the report).
      EXPECT_GT(Share(im, 0, 0, 640, 50, NotBlack), 0.95);
      EXPECT_GT(Share(im, 0, 430, 640, 480, NotBlack), 0.95);
    } else if (r.word == "second-flight") {
      EXPECT_GT(Share(im, 585, 85, 600, 275, Liquid), 0.9);  // a full energy bar again
    }
  }
  for (const char* name : {"logo", "title", "adventure", "dialogue", "fight", "result",
                           "second-flight"})
    EXPECT_GT(seen[name], 0) << name;
  EXPECT_EQ(seen["dialogue"], 3);

  // Every scene of the first game against its reference picture (ref/, the tolerance of
  // screen::CompareWithReference): the first shot of each kind, the flight and the fights
  // once per stage. STARGLADE_WALK_NEW_REFS=1 writes the references instead.
  std::map<std::string, long> firstShot;
  int stage = -1;
  for (const Report& r : reports) {
    if (r.frame >= secondTitle) break;
    if (r.what == "scene" || r.what == "phase") stage = int(r.Int("stage"));
    if (r.what != "shot") continue;
    std::string name = r.word;
    if (name == "flight" || name == "fight" || name == "dialogue")
      name += "-stage" + std::to_string(stage + 1);
    firstShot.emplace(name, r.frame);
  }
  const char* const kReferences[] = {"logo", "title", "adventure", "flight-stage1",
                                     "dialogue-stage1", "fight-stage1", "fight-stage2",
                                     "fight-stage3", "result"};
  for (const char* name : kReferences) {
    auto it = firstShot.find(name);
    if (it == firstShot.end()) {
      ADD_FAILURE() << "no " << name << " shot";
      continue;
    }
    char file[40];
    snprintf(file, sizeof file, "/shots/frame-%06ld.png", it->second + 1);
    EXPECT_EQ(testsupport::CompareWithReference(dir_ + file, STARGLADE_WALK_REFS, name, dir_,
                                           "STARGLADE_WALK_NEW_REFS"),
              "")
        << "frame " << it->second + 1;
  }
}

}  // namespace
