// The whole road, headless under the virtual clock with an input journal: the logo, the
// title, the first adventure (Enter held), the stage intro in its letterbox, then
// flight with the gun. Screenshots at chosen frames are checked for what each scene shows.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  }
};

bool ReadPng(const std::string& path, Image* out) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  out->width = int(image.width);
  out->height = int(image.height);
  out->rgba.resize(PNG_IMAGE_SIZE(image));
  bool ok = png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// Share of pixels in the rectangle that are not black.
double Lit(const Image& im, int x0, int y0, int x1, int y1) {
  int lit = 0, all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++all)
      if (im.At(x, y) != 0) ++lit;
  return all ? double(lit) / all : 0.0;
}

class Road : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/stage-road-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directory(dir_ + "/shots");
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Runs the game for frames frames with the journal; the exit status.
  int Run(const std::string& journal, int frames, const std::string& shotFrames) {
    std::ofstream(dir_ + "/journal.txt") << journal;
    std::ostringstream cmd;
    // A runtime folder of its own: the single-instance rule must not meet another game
    // that a parallel test (or a player) runs.
    cmd << "cd '" << STARGLADE_RUN_DIR << "' && env XDG_RUNTIME_DIR='" << dir_ << "' "
        << "SDL_VIDEODRIVER=offscreen "
        << "SDL_AUDIODRIVER=dummy STARGLADE_BOXES=log STARGLADE_CLOCK=virtual "
        << "STARGLADE_FRAMES=" << frames << " STARGLADE_INPUT='" << dir_ << "/journal.txt' "
        << "STARGLADE_SHOTS='" << dir_ << "/shots' STARGLADE_SHOT_FRAMES=" << shotFrames << " '"
        << STARGLADE_ROAD_EXE << "' > '" << dir_ << "/out.txt' 2>&1";
    int status = std::system(cmd.str().c_str());
    std::ifstream in(dir_ + "/out.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    output_ = ss.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  Image Shot(int frame) {
    char name[32];
    snprintf(name, sizeof name, "/shots/frame-%06d.png", frame);
    Image im;
    EXPECT_TRUE(ReadPng(dir_ + name, &im)) << name;
    return im;
  }

  std::string dir_;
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

  Image logo = Shot(60);
  ASSERT_EQ(logo.width, 640);
  EXPECT_GT(Lit(logo, 220, 100, 420, 380), 0.05);  // the logo fading in
  EXPECT_LT(Lit(logo, 0, 0, 640, 480), 0.5);       // on black

  Image title = Shot(150);
  EXPECT_GT(Lit(title, 0, 0, 640, 480), 0.9);  // the sky of the title's backdrop

  Image adventure = Shot(320);
  EXPECT_GT(Lit(adventure, 0, 0, 640, 480), 0.9);  // the adventure's picture

  // The intro cut-scene: the world in the letterbox, black bands of 50 pixels.
  Image intro = Shot(500);
  EXPECT_EQ(Lit(intro, 0, 0, 640, 50), 0.0);
  EXPECT_EQ(Lit(intro, 0, 430, 640, 480), 0.0);
  EXPECT_GT(Lit(intro, 0, 60, 640, 420), 0.9);

  // Flight: the whole screen is the world with the HUD over it; the energy bar is full.
  Image flight = Shot(1280);
  EXPECT_GT(Lit(flight, 0, 0, 640, 50), 0.95);
  EXPECT_GT(Lit(flight, 0, 430, 640, 480), 0.95);
  EXPECT_NE(flight.At(590, 100), intro.At(590, 100));
}

}  // namespace
