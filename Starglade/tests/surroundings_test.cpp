// The game in surroundings a player may give it: any folder the file system allows, settings
// out of range, and start-up failures that a launcher must see in the exit code. Each case
// runs the program as a child process, headless under the test driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "screen_picture.h"
#include "testsupport/child_process.h"
#include "testsupport/picture.h"
#include "testsupport/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class Surroundings : public ::testing::Test {
 protected:
  // The runs' folders and pictures are kept when a test fails.
  void SetUp() override { folder_.KeepOnFailure(); }

  testsupport::ChildResult Run(const fs::path& cwd, const std::vector<std::string>& extra) {
    testsupport::ChildOptions o = testsupport::GameRun(STARGLADE_PROGRAM, cwd, dir_ / "runtime");
    o.env.insert(o.env.end(), extra.begin(), extra.end());
    return testsupport::RunChild(o);
  }
  static void WriteFile(const fs::path& file, const std::string& text) {
    fs::remove(file);  // a link to the demo data is replaced, not written through
    std::ofstream(file, std::ios::binary) << text;
  }

  testsupport::TempFolder folder_{"surroundings"};
  const fs::path dir_ = folder_.path();
};

// Logo skipped with Enter, the title's cursor onto "start" and Enter; `more` follows.
std::string StartJournal(const std::string& more = "") {
  return "1 key RETURN down\n2 key RETURN up\n20 key DOWN down\n21 key DOWN up\n"
         "25 key RETURN down\n26 key RETURN up\n" + more;
}

// A short adventure: the script ends at once, and the list's digit decides what follows.
constexpr const char* kShortScript = "end[]\n";

TEST_F(Surroundings, TheGameRunsFromAFolderOfAnyNameOrLength) {
  // A folder named with letters code page 932 lacks and with Japanese, and lying far beyond
  // MAX_PATH. The game plays from it through the title into the first stage, and through the
  // title into the result scene.
  std::string deep = (dir_ / "jürgen" / "ü日本語のフォルダ").string();
  while (deep.size() < 300) deep += "/" + std::string(50, 'd');
  const fs::path folder = deep;
  testsupport::LinkDemoData(folder);
  // A size the defaults do not have: the pictures show that the folder's settings were read.
  WriteFile(folder / "InitApp.ini",
            "[TITLE]\ntitle=Starglade\n[WINDOW_SIZE]\nwidth=800\nheight=600\n[CURSOR]\ncursor=0\n");
  WriteFile(folder / "DATA/script/short.txt", kShortScript);
  std::ofstream(dir_ / "journal.txt") << StartJournal("130 key RETURN down\n");
  struct Visit {
    const char* name;
    const char* list;
    int shot;  // frame of the picture: the stage's intro, the models of the result scene
  } const visits[] = {
      {"stage", "DATA/script/short.txt 1\nDATA/script/mid01.txt\n", 160},
      {"result", "DATA/script/short.txt,2\nDATA/script/reward1.txt\nDATA/script/reward2.txt\n"
                 "DATA/script/reward3.txt\n", 220},
  };
  for (const Visit& visit : visits) {
    WriteFile(folder / "DATA/script.list", visit.list);
    const fs::path shots = dir_ / "shots" / visit.name;
    testsupport::ChildResult out =
        Run(folder, {"STARGLADE_INPUT=" + (dir_ / "journal.txt").string(),
                     "STARGLADE_FRAMES=" + std::to_string(visit.shot),
                     "STARGLADE_SHOTS=" + shots.string(),
                     "STARGLADE_SHOT_FRAMES=" + std::to_string(visit.shot)});
    EXPECT_EQ(out.exitCode, 0) << visit.name << "\n" << out.err;
    // Nothing complained: no box, no missing file, no folder that could not be entered.
    EXPECT_EQ(out.err, "") << visit.name;
    testsupport::Picture im;
    char name[32];
    snprintf(name, sizeof name, "/frame-%06d.png", visit.shot);
    ASSERT_TRUE(testsupport::ReadPicture(shots.string() + name, &im)) << visit.name;
    ASSERT_EQ(im.width, 800) << visit.name;
    ASSERT_EQ(im.height, 600) << visit.name;
    if (visit.shot == visits[0].shot) {
      // The stage's intro (its viewports are the game's 640 x 480): the letterbox's black
      // band above a lit world.
      EXPECT_EQ(screen::Lit(im, 0, 0, 640, 45), 0.0);
      EXPECT_GT(screen::Lit(im, 0, 60, 640, 420), 0.9);
    } else {
      // The result scene: its models over black, the "f" model yellow in the middle.
      auto yellow = [](uint32_t c) {
        return (c >> 16) > 200 && ((c >> 8) & 0xFF) > 160 && (c & 0xFF) < 120;
      };
      EXPECT_GT(screen::Share(im, 300, 150, 500, 350, yellow), 0.3);
    }
  }
}

TEST_F(Surroundings, WindowSizesOutOfRangeAreReplacedWithOneLineEach) {
  // The offscreen display is 1024 x 768.
  struct Case {
    const char* width;
    const char* height;
    int w, h;
    std::vector<std::string> lines;
  } const cases[] = {
      {"640", "4", 640, 480,
       {"InitApp.ini: [WINDOW_SIZE] height=4 is smaller than the game's screen; using height=480"}},
      {"100000", "100000", 1024, 768,
       {"InitApp.ini: [WINDOW_SIZE] width=100000 is larger than the display; using width=1024",
        "InitApp.ini: [WINDOW_SIZE] height=100000 is larger than the display; using height=768"}},
      {"-640", "-480", 640, 480,
       {"InitApp.ini: [WINDOW_SIZE] width=-640 is smaller than the game's screen; using width=640",
        "InitApp.ini: [WINDOW_SIZE] height=-480 is smaller than the game's screen; using height=480"}},
      {"wide", "0", 640, 480,
       {"InitApp.ini: [WINDOW_SIZE] width=wide is smaller than the game's screen; using width=640",
        "InitApp.ini: [WINDOW_SIZE] height=0 is smaller than the game's screen; using height=480"}},
      {"1024", "768", 1024, 768, {}},  // the display's own size is taken as it is
      {"800", "600", 800, 600, {}},
  };
  const fs::path run = dir_ / "run";
  testsupport::LinkDemoData(run);
  for (const Case& c : cases) {
    const std::string what = std::string(c.width) + " x " + c.height;
    WriteFile(run / "InitApp.ini", std::string("[TITLE]\ntitle=Starglade\n[WINDOW_SIZE]\nwidth=") +
                                       c.width + "\nheight=" + c.height + "\n[CURSOR]\ncursor=0\n");
    const fs::path shots = dir_ / ("shots-" + what);
    // The window, the device and the back buffer take the size used: the logo's frames show it.
    testsupport::ChildResult out = Run(run, {"STARGLADE_FRAMES=3", "STARGLADE_SHOTS=" + shots.string(),
                                     "STARGLADE_SHOT_FRAMES=3"});
    EXPECT_EQ(out.exitCode, 0) << what << "\n" << out.err;
    std::vector<std::string> lines = testsupport::Lines(out.err);
    ASSERT_EQ(lines.size(), c.lines.size()) << what << "\n" << out.err;
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(lines[i], "[Starglade] " + c.lines[i]) << what;
    testsupport::Picture im;
    ASSERT_TRUE(testsupport::ReadPicture((shots / "frame-000003.png").string(), &im)) << what;
    EXPECT_EQ(im.width, c.w) << what;
    EXPECT_EQ(im.height, c.h) << what;
  }
}

TEST_F(Surroundings, AFailureThatEndsTheGameGivesANonZeroExitCode) {
  const fs::path demo = dir_ / "demo";
  testsupport::LinkDemoData(demo);
  const fs::path noList = dir_ / "no-list";
  testsupport::LinkDemoData(noList);
  fs::remove(noList / "DATA/script.list");
  const fs::path empty = dir_ / "empty";  // no data at all
  fs::create_directories(empty);
  WriteFile(empty / "InitApp.ini", "[TITLE]\ntitle=Starglade\n[CURSOR]\ncursor=0\n");
  std::ofstream(dir_ / "start.txt") << StartJournal();
  std::ofstream(dir_ / "escape.txt") << "1 key RETURN down\n2 key RETURN up\n40 key ESCAPE down\n";
  // "end" is the third choice: the cursor goes down three times, 140 ms apart.
  std::ofstream(dir_ / "end.txt") << "1 key RETURN down\n2 key RETURN up\n20 key DOWN down\n"
                                     "21 key DOWN up\n32 key DOWN down\n33 key DOWN up\n"
                                     "44 key DOWN down\n45 key DOWN up\n50 key RETURN down\n";
  const std::string journal = "STARGLADE_INPUT=" + dir_.string();
  struct Case {
    const char* what;
    fs::path folder;
    std::vector<std::string> env;
    int exitCode;
    const char* says;  // a line of stderr that tells why, or "" for a normal end
  } const cases[] = {
      {"the frame limit", demo, {"STARGLADE_FRAMES=60"}, 0, ""},
      {"Escape in the title", demo, {journal + "/escape.txt", "STARGLADE_FRAMES=600"}, 0, ""},
      {"\"end\" in the title", demo, {journal + "/end.txt", "STARGLADE_FRAMES=600"}, 0, ""},
      {"no window", demo, {"SDL_VIDEODRIVER=dummy"}, 1, "CreateWindowExA"},
      // The renderer offers no OpenGL 3.3 core context.
      {"no device", demo, {"MESA_GL_VERSION_OVERRIDE=3.0"}, 1,
       "DirectXの初期化に失敗しました"},
      {"the title's meshes missing", empty, {journal + "/start.txt", "STARGLADE_FRAMES=600"}, 1,
       "Xファイルの読み込みに失敗しました"},
      {"no script list at start", noList, {journal + "/start.txt", "STARGLADE_FRAMES=600"}, 1,
       "DATA/script.list"},
  };
  for (const Case& c : cases) {
    testsupport::ChildResult out = Run(c.folder, c.env);
    EXPECT_EQ(out.exitCode, c.exitCode) << c.what << "\n" << out.err;
    if (*c.says) {
      EXPECT_NE(out.err.find(c.says), std::string::npos) << c.what << "\n" << out.err;
    } else {
      EXPECT_EQ(out.err, "") << c.what;
    }
  }
}

}  // namespace
