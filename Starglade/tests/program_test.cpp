// The whole program, run headless as a child process in a working folder of its own.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/picture.h"
#include "testsupport/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Child;
using testsupport::Picture;
using testsupport::ReadPicture;

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_ / "run");
    // A title gives the window a class name the second instance can look for.
    std::ofstream(dir_ / "run" / "InitApp.ini") << "[TITLE]\r\ntitle=StargladeTest\r\n";
  }

  // The run folder with the generated demo data (and its InitApp.ini) instead of an empty one.
  void UseDemoData() { testsupport::CopyDemoData(dir_ / "run"); }
  void Journal(const std::string& text) { std::ofstream(dir_ / "journal.txt") << text; }

  // The program headless in the run folder; the single-instance lock lives in the runtime
  // folder: each test has its own.
  std::unique_ptr<Child> Start(const std::vector<std::string>& extra) {
    testsupport::ChildOptions o = testsupport::GameRun(STARGLADE_PROGRAM, dir_ / "run", dir_ / "runtime");
    o.env.insert(o.env.end(), extra.begin(), extra.end());
    o.timeoutSeconds = 90;
    auto child = std::make_unique<Child>(o);
    EXPECT_TRUE(child->started());
    return child;
  }

  // The exit code, or -1 when the program had to be stopped after a generous limit.
  static int Wait(Child& child) { return child.Wait().exitCode; }

  int Run(const std::vector<std::string>& extra) { return Wait(*Start(extra)); }

  std::vector<fs::path> Shots() {
    std::vector<fs::path> shots;
    if (fs::exists(dir_ / "shots"))
      for (const auto& e : fs::directory_iterator(dir_ / "shots")) shots.push_back(e.path());
    std::sort(shots.begin(), shots.end());
    return shots;
  }

  testsupport::TempFolder folder_{"program"};
  const fs::path dir_ = folder_.path();
};

// A 24-bit bottom-up BMP as RGB rows top-down; empty when it is not one.
Picture ReadBmp24(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](size_t at) { return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24); };
  Picture p;
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || (b[28] | b[29] << 8) != 24) return p;
  const uint32_t offset = u32(10), w = u32(18), h = u32(22), row = (w * 3 + 3) & ~3u;
  if (offset + size_t(row) * h > b.size()) return p;
  p.width = int(w);
  p.height = int(h);
  p.channels = 3;
  p.bytes.resize(size_t(w) * h * 3);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* px = &b[offset + size_t(h - 1 - y) * row + x * 3];
      uint8_t* out = &p.bytes[(size_t(y) * w + x) * 3];
      out[0] = px[2], out[1] = px[1], out[2] = px[0];
    }
  return p;
}

std::string Press(int frame, const char* key) {
  return std::to_string(frame) + " key " + key + " down\n" + std::to_string(frame + 1) +
         " key " + key + " up\n";
}

// The mean difference per channel of two pictures of one size (255: sizes differ).
double MeanDifference(const Picture& a, const Picture& b) {
  if (a.bytes.empty() || a.width != b.width || a.height != b.height) return 255;
  double sum = 0;
  for (size_t i = 0; i < a.bytes.size(); ++i) sum += std::abs(int(a.bytes[i]) - int(b.bytes[i]));
  return sum / double(a.bytes.size());
}

size_t LitPixels(const Picture& p) {
  size_t lit = 0;
  for (size_t i = 0; i + 2 < p.bytes.size(); i += 3) lit += p.bytes[i] || p.bytes[i + 1] || p.bytes[i + 2];
  return lit;
}

TEST_F(ProgramTest, RunsItsFramesAndShowsTheLogoFadingIn) {
  UseDemoData();
  fs::remove(dir_ / "run" / "InitApp.ini");  // no settings file: the defaults, class name ""
  std::string shots = (dir_ / "shots").string();
  ASSERT_EQ(Run({"STARGLADE_FRAMES=60", "STARGLADE_SHOTS=" + shots, "STARGLADE_SHOT_FRAMES=60"}),
            0);
  std::vector<fs::path> files = Shots();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename(), "frame-000060.png");
  Picture p = ReadPicture(files[0]);
  ASSERT_EQ(p.width, 640);  // the default size: no size in InitApp.ini
  ASSERT_EQ(p.height, 480);
  // The logo image, keyed, tinted by the fade: one step of 3 a frame from the second frame
  // on, so 177 in the 60th.
  Picture logo = ReadBmp24(dir_ / "run" / "DATA" / "bitmap" / "teamlogo.bmp");
  ASSERT_EQ(logo.width, 640);
  ASSERT_EQ(logo.height, 480);
  for (size_t i = 0; i < logo.bytes.size(); i += 3) {
    const bool key = logo.bytes[i] == 255 && logo.bytes[i + 1] == 0 && logo.bytes[i + 2] == 255;
    for (int c = 0; c < 3; ++c) logo.bytes[i + c] = key ? 0 : uint8_t(logo.bytes[i + c] * 177 / 255);
  }
  EXPECT_GT(LitPixels(p), p.bytes.size() / 3 / 50) << "the logo shows";
  EXPECT_LT(MeanDifference(p, logo), 1.0);
}

TEST_F(ProgramTest, EscapeFromTheJournalEndsTheProgram) {
  std::ofstream(dir_ / "journal.txt") << "3 key ESCAPE down\n4 key ESCAPE up\n";
  std::string shots = (dir_ / "shots").string();
  ASSERT_EQ(Run({"STARGLADE_INPUT=" + (dir_ / "journal.txt").string(),
                 "STARGLADE_FRAMES=300", "STARGLADE_SHOTS=" + shots,
                 "STARGLADE_SHOT_EVERY=1"}),
            0);
  // Ended by Escape a frame or two after it was pressed, far from the frame limit.
  EXPECT_GE(Shots().size(), 3u);
  EXPECT_LE(Shots().size(), 6u);
}

TEST_F(ProgramTest, ClosingTheWindowEndsTheProgramThroughTheShutdown) {
  std::string shots = (dir_ / "shots").string();
  std::unique_ptr<Child> game = Start({"STARGLADE_FRAMES=100000", "STARGLADE_SHOTS=" + shots,
                     "STARGLADE_SHOT_FRAMES=2"});
  for (int i = 0; i < 3000 && Shots().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(Shots().size(), 1u);
  // A termination request reaches the window as its close button does: WM_CLOSE, then
  // WM_DESTROY and the quit message; the device outlives its window until the shutdown.
  game->Signal(SIGTERM);
  EXPECT_EQ(Wait(*game), 0);
}

TEST_F(ProgramTest, ALostDeviceIsResetAndTheLoopGoesOn) {
  UseDemoData();
  // Into the first adventure: Enter skips the logo, Down and Enter start a game (the
  // adventure runs from frame 250 or so). The same run twice: the second loses the device
  // for two frames at frame 300; it reaches its last frame only when the device came back,
  // and shows there what the first shows.
  Journal(Press(10, "RETURN") + Press(50, "DOWN") + Press(70, "RETURN"));
  const std::string journal = "STARGLADE_INPUT=" + (dir_ / "journal.txt").string();
  const std::string shots = (dir_ / "shots").string();
  ASSERT_EQ(Run({journal, "STARGLADE_FRAMES=330", "STARGLADE_SHOTS=" + shots + "/plain",
                 "STARGLADE_SHOT_FRAMES=330"}),
            0);
  ASSERT_EQ(Run({journal, "STARGLADE_LOSE_DEVICE=300,2", "STARGLADE_FRAMES=330",
                 "STARGLADE_SHOTS=" + shots + "/lost", "STARGLADE_SHOT_FRAMES=330"}),
            0);
  Picture plain = ReadPicture(dir_ / "shots" / "plain" / "frame-000330.png");
  Picture lost = ReadPicture(dir_ / "shots" / "lost" / "frame-000330.png");
  ASSERT_EQ(lost.width, 640);
  EXPECT_GT(LitPixels(lost), lost.bytes.size() / 3 / 2) << "the adventure's picture";
  EXPECT_LT(MeanDifference(lost, plain), 1.0);
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The README's headless example: the fenced block under its "## Headless runs" heading.
std::string ReadmeExample(const std::string& readme) {
  std::istringstream in(readme);
  std::string line, block;
  bool section = false, inBlock = false;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) section = line == "## Headless runs";
    if (!section) continue;
    if (line.rfind("```", 0) == 0) {
      if (inBlock) return block;
      inBlock = true;
    } else if (inBlock) {
      block += line + "\n";
    }
  }
  return {};
}

TEST_F(ProgramTest, TheReadmesHeadlessExampleDoesWhatTheReadmeSays) {
  const std::string readme = ReadText(STARGLADE_README);
  const std::string command = ReadmeExample(readme);
  ASSERT_FALSE(command.empty()) << "no fenced block under \"## Headless runs\"";
  std::smatch m;
  ASSERT_TRUE(std::regex_search(command, m, std::regex(R"(^cd (\S+) &&)"))) << command;
  const fs::path runDir = dir_ / "top" / m[1].str();
  auto setting = [&](const char* name) {
    std::smatch v;
    EXPECT_TRUE(std::regex_search(command, v, std::regex(std::string(name) + R"(=(\S+))"))) << name;
    return v.size() > 1 ? v[1].str() : std::string();
  };
  const int frames = std::stoi(setting("STARGLADE_FRAMES"));
  const int every = std::stoi(setting("STARGLADE_SHOT_EVERY"));
  const std::string shots = setting("STARGLADE_SHOTS");
  ASSERT_GT(every, 0);

  // The top folder as a build leaves it: the run folder (the test's own copy, links to the
  // demo data) and, beside it, the program's folder.
  for (const auto& e : fs::recursive_directory_iterator(fs::path(STARGLADE_RUN_DIR) / "DATA")) {
    const fs::path to = runDir / fs::relative(e.path(), STARGLADE_RUN_DIR);
    if (e.is_directory())
      fs::create_directories(to);
    else
      fs::create_symlink(e.path(), to);
  }
  fs::copy_file(fs::path(STARGLADE_RUN_DIR) / "InitApp.ini", runDir / "InitApp.ini");
  fs::create_directory_symlink(fs::path(STARGLADE_PROGRAM).parent_path(), runDir / ".." / "bin");

  // The shell runs the block as it stands; the driver's switches and the SDL drivers come
  // from it alone.
  testsupport::ChildOptions o;
  o.program = "/bin/sh";
  o.args = {"-c", command};
  o.cwd = dir_ / "top";
  o.headless = false;
  o.env = {"XDG_RUNTIME_DIR=" + (dir_ / "runtime").string()};
  o.timeoutSeconds = 300;
  fs::create_directories(dir_ / "runtime");
  fs::permissions(dir_ / "runtime", fs::perms::owner_all);
  EXPECT_EQ(testsupport::RunChild(o).exitCode, 0);
  EXPECT_NE(readme.find("ends with exit code 0"), std::string::npos);

  // Every chosen frame, named as the README names them, and nothing else.
  std::vector<std::string> expected, saved;
  for (int f = every; f <= frames; f += every) {
    char name[32];
    snprintf(name, sizeof name, "frame-%06d.png", f);
    expected.push_back(name);
  }
  ASSERT_FALSE(expected.empty());
  for (const std::string* named : {&expected.front(), &expected.back()})
    EXPECT_NE(readme.find("`" + shots + "/" + *named + "`"), std::string::npos) << *named;
  ASSERT_TRUE(fs::is_directory(runDir / shots));
  for (const auto& e : fs::directory_iterator(runDir / shots)) saved.push_back(e.path().filename());
  std::sort(saved.begin(), saved.end());
  EXPECT_EQ(saved, expected);
  Picture first = ReadPicture(runDir / shots / expected.front());
  Picture last = ReadPicture(runDir / shots / expected.back());
  EXPECT_EQ(first.width, 640);
  EXPECT_EQ(last.width, 640);
  EXPECT_GT(MeanDifference(first, last), 1.0) << "the game moved on";
}

TEST_F(ProgramTest, AShotFolderAloneKeepsTheFrameTheGameEndsOn) {
  UseDemoData();
  // Ended by the frame limit, and by Escape, which the program sees only after its frame.
  struct Ending {
    const char* name;
    std::vector<std::string> env;
  } endings[] = {
      {"frame limit", {"STARGLADE_FRAMES=75"}},
      {"Escape", {"STARGLADE_FRAMES=1000", "STARGLADE_INPUT=" + (dir_ / "journal.txt").string()}},
  };
  Journal(Press(120, "ESCAPE"));
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    fs::remove_all(dir_ / "shots");
    std::vector<std::string> every = e.env;
    every.push_back("STARGLADE_SHOTS=" + (dir_ / "shots" / "every").string());
    every.push_back("STARGLADE_SHOT_EVERY=1");
    ASSERT_EQ(Run(every), 0);
    std::vector<std::string> alone = e.env;
    alone.push_back("STARGLADE_SHOTS=" + (dir_ / "shots" / "alone").string());
    ASSERT_EQ(Run(alone), 0);

    std::vector<fs::path> shown, kept;
    for (const auto& f : fs::directory_iterator(dir_ / "shots" / "every")) shown.push_back(f.path());
    for (const auto& f : fs::directory_iterator(dir_ / "shots" / "alone")) kept.push_back(f.path());
    std::sort(shown.begin(), shown.end());
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(kept[0].filename(), shown.back().filename());  // the last frame shown
    Picture last = ReadPicture(kept[0]);
    ASSERT_EQ(last.width, 640);
    EXPECT_GT(LitPixels(last), 0u);
    EXPECT_EQ(last.bytes, ReadPicture(shown.back()).bytes);
  }
}

TEST_F(ProgramTest, WithoutADisplayItSaysHowToRunHeadlessAndEndsAsAFailure) {
  // As over a remote shell: no display and no video driver asked for. Without the check
  // the program would run on unseen, so the time limit stands for "never ends".
  UseDemoData();
  testsupport::ChildOptions o = testsupport::GameRun(STARGLADE_PROGRAM, dir_ / "run", dir_ / "runtime");
  o.headless = false;
  o.unset = {"DISPLAY=", "WAYLAND_DISPLAY="};
  o.env.push_back("SDL_AUDIODRIVER=dummy");
  o.timeoutSeconds = 30;
  testsupport::ChildResult r = testsupport::RunChild(o);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "[platform] no display could be opened (DISPLAY and WAYLAND_DISPLAY are not set); "
            "SDL_VIDEODRIVER=offscreen runs the game headless\n");
}

TEST_F(ProgramTest, ASecondCopyBringsTheFirstForwardSaysSoAndEnds) {
  // The user's runtime folder as it is, and one whose name is too long for the socket's
  // path to fit a local address.
  for (size_t runtimeLength : {size_t(0), size_t(106)}) {
    SCOPED_TRACE(runtimeLength);
    std::vector<std::string> runtime;
    if (runtimeLength) {
      fs::path dir = dir_ / "runtime";
      dir /= std::string(runtimeLength - dir.string().size() - 1, 'r');
      ASSERT_EQ(dir.string().size(), runtimeLength);
      fs::create_directory(dir);
      fs::permissions(dir, fs::perms::owner_all);
      runtime.push_back("XDG_RUNTIME_DIR=" + dir.string());
    }
    auto with = [&](std::vector<std::string> env) {
      env.insert(env.end(), runtime.begin(), runtime.end());
      return env;
    };
    const fs::path shots = dir_ / "shots";
    fs::remove_all(shots);
    std::unique_ptr<Child> first = Start(with({"STARGLADE_FRAMES=100000", "STARGLADE_SHOTS=" + shots.string(),
                              "STARGLADE_SHOT_FRAMES=2"}));
    // The first copy is running once its second frame is on disk.
    for (int i = 0; i < 3000 && Shots().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(Shots().size(), 1u);
    const fs::path second = dir_ / "second";
    testsupport::ChildResult copy =
        Start(with({"STARGLADE_FRAMES=3", "STARGLADE_SHOTS=" + second.string(),
                    "STARGLADE_SHOT_EVERY=1"}))->Wait();
    EXPECT_EQ(copy.exitCode, 0);
    EXPECT_FALSE(fs::exists(second));  // it opened no window and drew nothing
    EXPECT_EQ(copy.err,
              "[Starglade] another copy of the game is running; it was brought to the front\n");
    first->Signal(SIGTERM);
    EXPECT_EQ(Wait(*first), 0);
  }
}

}  // namespace
