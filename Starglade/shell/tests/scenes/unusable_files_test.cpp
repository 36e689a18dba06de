// The whole game run as a player would, from the logo through the title into the first
// adventure and on into the first stage, in a copy of the run folder in which files are
// damaged or the fonts are gone: each file that cannot be used is named on stderr once, with
// what is wrong with it, and the game goes on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/picture.h"
#include "testsupport/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class UnusableFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::CopyDemoData(dir_ / "run");
    // Enter leaves the logo, Down and Enter choose "start" on the title; the first adventure
    // begins near frame 190.
    std::ofstream(dir_ / "journal.txt") << "10 key RETURN down\n11 key RETURN up\n"
                                           "50 key DOWN down\n51 key DOWN up\n"
                                           "70 key RETURN down\n71 key RETURN up\n";
  }

 public:  // for the damage of each case
  fs::path Run(const char* file) const { return dir_ / "run" / file; }
  void Write(const char* file, const std::string& bytes) const {
    std::ofstream(Run(file), std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string Read(const char* file) const { return testsupport::ReadFile(Run(file)); }
  // An adventure of one command: the stage follows at once.
  void QuickFirstAdventure() const { Write("DATA/script/adv01.txt", "msdel[]\n"); }

 protected:
  // Runs the game for the given number of frames; the exit code (-1: stopped after a
  // generous limit). stderr is kept in stderr_.
  int RunGame(int frames, std::vector<std::string> extra = {}) {
    testsupport::ChildOptions o = testsupport::GameRun(STARGLADE_SCENES_GAME, dir_ / "run", dir_ / "runtime");
    o.unset = {"FONTCONFIG_"};
    o.env.push_back("STARGLADE_FRAMES=" + std::to_string(frames));
    o.env.push_back("STARGLADE_INPUT=" + (dir_ / "journal.txt").string());
    o.env.push_back("STARGLADE_SHOTS=" + (dir_ / "shots").string());
    o.env.insert(o.env.end(), extra.begin(), extra.end());
    o.timeoutSeconds = 600;
    testsupport::ChildResult r = testsupport::RunChild(o);
    EXPECT_TRUE(r.started) << r.err;
    stderr_ = r.err;
    return r.exitCode;
  }
  // Lines of stderr that contain text.
  int Lines(const std::string& text) const {
    std::istringstream in(stderr_);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.find(text) != std::string::npos;
    return n;
  }

  testsupport::TempFolder folder_{"unusable"};
  const fs::path dir_ = folder_.path();
  std::string stderr_;
};

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(gen() & 0xFF);
  return s;
}

const char* const kStageSounds[] = {"bom.wav",     "gun2.wav",     "explodes.wav", "explode2.wav",
                                    "gun_hit.wav", "kaifuku.wav",  "missilefire.wav",
                                    "shake.wav",   "z1bom.wav",    "z1charge.wav", "pingpong.wav",
                                    "jet.wav",     "laser.wav",    "gun.wav",      "buhii.wav",
                                    "gatu.wav"};

TEST_F(UnusableFiles, EachDamagedFileIsNamedOnceWithWhatIsWrong) {
  const std::string folder = (dir_ / "run").string();
  struct Case {
    const char* what;
    void (*damage)(UnusableFiles* t);
    std::vector<std::string> lines;  // each printed exactly once
  };
  const Case cases[] = {
      {"the stage's sound effects are random bytes",
       [](UnusableFiles* t) {
         t->QuickFirstAdventure();
         unsigned seed = 1;
         for (const char* f : kStageSounds)
           t->Write(("DATA/sound/" + std::string(f)).c_str(), RandomBytes(3000, seed++));
       },
       {}},
      {"a sound effect whose data chunk holds nothing",
       [](UnusableFiles* t) {
         t->QuickFirstAdventure();
         std::string wav = t->Read("DATA/sound/gun.wav");
         t->Write("DATA/sound/gun.wav", wav.substr(0, 44));
       },
       {folder + "/DATA/sound/gun.wav: a broken WAVE file"}},
      {"the first adventure's script is cut inside a line",
       [](UnusableFiles* t) {
         std::string s = t->Read("DATA/script/adv01.txt");
         t->Write("DATA/script/adv01.txt", s.substr(0, s.find("lycrl[10")) + "lycrl[10,\"b");
       },
       {"[Scripter] DATA/script/adv01.txt: it ends inside a line"}},
      {"the first adventure's script is random bytes",
       [](UnusableFiles* t) { t->Write("DATA/script/adv01.txt", RandomBytes(4000, 99)); },
       {"[Scripter] DATA/script/adv01.txt: not a script"}},
      {"the first adventure's script is missing",
       [](UnusableFiles* t) { fs::remove(t->Run("DATA/script/adv01.txt")); },
       // Named by the C runtime's own line; the box is the interpreter's.
       {"fopen: DATA/script/adv01.txt (r): No such file or directory",
        "[Scripter.dll] スクリプトファイルが見つかりません"}},
      {"the first stage file is random bytes",
       [](UnusableFiles* t) {
         t->QuickFirstAdventure();
         t->Write("DATA/stage1.txt", RandomBytes(2000, 7));
       },
       {"Load_Stage: DATA/stage1.txt: no enemy entry"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "run");
    testsupport::CopyDemoData(dir_ / "run");
    c.damage(this);
    std::vector<std::string> lines = c.lines;
    if (lines.empty())
      for (const char* f : kStageSounds)
        lines.push_back(folder + "/DATA/sound/" + f + ": not a WAVE file");
    ASSERT_EQ(RunGame(260), 0) << stderr_;
    for (const std::string& line : lines) EXPECT_EQ(Lines(line), 1) << line << "\n" << stderr_;
  }
}

TEST_F(UnusableFiles, WithoutAnyFontOneLineSaysSoAndTheGameGoesOnWithoutText) {
  // A fontconfig configuration without a single font folder.
  std::ofstream(dir_ / "fonts.conf")
      << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
      << "  <cachedir>" << (dir_ / "fontcache").string() << "</cachedir>\n</fontconfig>\n";
  // Enter every 20 frames after the title: the adventure's messages wait for it.
  {
    std::ofstream j(dir_ / "journal.txt", std::ios::app);
    for (int f = 200; f <= 680; f += 20) j << f << " key RETURN down\n" << f + 1 << " key RETURN up\n";
  }
  ASSERT_EQ(RunGame(700, {"FONTCONFIG_FILE=" + (dir_ / "fonts.conf").string(),
                           "STARGLADE_SHOT_FRAMES=400"}),
            0)
      << stderr_;
  EXPECT_EQ(Lines("no font is installed"), 1) << stderr_;
  EXPECT_EQ(Lines("fonts-ipafont-gothic, fonts-ipafont-mincho and fonts-dejavu-core"), 1);
  // The message layer's own boxes, each once, not one for every text or glyph.
  for (const char* box : {"[] フォントの作成に失敗しました", "[] SelectObject_Error",
                          "[] GetTextMetrics_Error", "[] GetGlyphOutline_Error"})
    EXPECT_LE(Lines(box), 1) << box << "\n" << stderr_;
  // Nor a platform line for each call that fails for want of a font.
  for (const char* call : {"] SelectObject:", "] GetTextMetricsA:", "] GetGlyphOutlineA:"})
    EXPECT_EQ(Lines(call), 0) << call << "\n" << stderr_;
  // The adventure is drawn all the same.
  testsupport::Picture shot;
  ASSERT_TRUE(testsupport::ReadPicture(dir_ / "shots/frame-000400.png", &shot,
                                       testsupport::Layout::Grey));
  const std::vector<uint8_t>& grey = shot.bytes;
  size_t lit = 0;
  for (uint8_t v : grey) lit += v > 16;
  EXPECT_GT(lit, grey.size() / 2) << "the adventure's picture";
}

}  // namespace
