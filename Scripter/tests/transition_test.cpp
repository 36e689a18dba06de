// Fades and mask wipes on the offscreen device: the real layer compositor draws what the
// script asked, the transitions work through locked textures, and the pixels are read back.
#include <cmath>

#include "Lamintra.h"
#include "Tonewell.h"
#include "layer_fixture.h"
#include "mmsystem.h"
#include "script_fixture.h"

namespace scripttest {
namespace {

using layertest::At;
using layertest::Near;

constexpr uint32_t kRed = 0xFFFF0000u;

class Transitions : public layertest::LayerDeviceTest {
 protected:
  Transitions() {
    width_ = 64;
    height_ = 48;
  }
  void SetUp() override {
    LayerDeviceTest::SetUp();
    ASSERT_EQ(1, InitDS(&ds_, reinterpret_cast<HWND>(0x10), &primary_));
    layers_ = CreateLayerManager(layertest::LoadTexture, sprite_);
    ASSERT_NE(nullptr, layers_);
    layers_->SetDevice(layers_, dev_);
    s_ = CreateScripter(layers_, &rec_.messages, &rec_.choices, ds_);
    ASSERT_NE(nullptr, s_);
    s_->SetScreenSize(s_, width_, height_);
    red_ = WriteImage("red.png", width_, height_, std::vector<uint32_t>(size_t(width_) * height_, kRed));
  }
  void TearDown() override {
    DeleteScripter(s_);
    layers_->DeleteAllGroups(layers_);
    DeleteLayerManager(layers_);
    FinDS(ds_, primary_);
    LayerDeviceTest::TearDown();
  }
  // A script that shows the red picture, then the lines given.
  void Start(const std::string& lines) {
    std::string text = "lycrl[1,bg]|\nlycrs[bg,1,red,\"" + red_ + "\",0,0,0,0,0,0,0,0,0]\n" + lines;
    std::string path = dir_ + "/s.txt";
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    ASSERT_EQ(1, s_->OpenScript(s_, path.c_str()));
    s_->SetScriptState(s_, 3);
  }
  // One frame: the step between BeginScene and EndScene, presented; its result and pixels.
  int Frame() {
    int r = 0;
    LayerDeviceTest::Frame([&] { r = s_->UpdateScript(s_); });
    pixels_ = ReadBack();
    dev_->Present(nullptr, nullptr, nullptr, nullptr);
    return r;
  }
  // Steps until the step returns want; the number of frames taken (0 when never).
  int Until(int want, int limit = 400) {
    for (int n = 1; n <= limit; ++n)
      if (Frame() == want) return n;
    return 0;
  }
  uint32_t Left() const { return At(pixels_, width_, 8, 24); }
  uint32_t Right() const { return At(pixels_, width_, 56, 24); }

  Recorder rec_;
  LayerManager* layers_ = nullptr;
  Scripter* s_ = nullptr;
  IDirectSound8* ds_ = nullptr;
  IDirectSoundBuffer* primary_ = nullptr;
  std::string red_;
  std::vector<uint32_t> pixels_;
};

// Red under an overlay of colour c and alpha a, as the blend gives it.
uint32_t Over(uint32_t c, int a) {
  auto mix = [&](int shift) {
    int under = (kRed >> shift) & 0xFF, over = (c >> shift) & 0xFF;
    return uint32_t(std::lround((over * a + under * (255 - a)) / 255.0)) << shift;
  };
  return 0xFF000000u | mix(16) | mix(8) | mix(0);
}

TEST_F(Transitions, BlackFadeCoverThenWhiteUncover) {
  Start("effect[0,5]\nlyvis[bg,1]\neffect[1,5]\nlyvis[bg,1]\n");
  EXPECT_EQ(3, Frame());
  EXPECT_TRUE(Near(Left(), kRed));
  EXPECT_EQ(0x26, Frame());  // the effect line: this frame is still drawn as before
  EXPECT_TRUE(Near(Left(), kRed));
  const DWORD t0 = timeGetTime();
  for (int step = 1; step <= 51; ++step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(0x22, Frame());  // waiting while it moves
    if (step == 26) {
      EXPECT_TRUE(Near(Left(), Over(0xFF000000u, 130)));
    }
  }
  EXPECT_TRUE(Near(Left(), 0xFF000000u));
  EXPECT_EQ(0x23, Frame());  // the 52nd step reports covered: the script runs on
  // 52 frames of a 60th of a second, each waiting frame sleeping 1 ms.
  EXPECT_NEAR(52 * 1000.0 / 60 + 51, double(timeGetTime() - t0), 2.0);
  EXPECT_EQ(0x23, Frame());  // lyvis under the cover
  EXPECT_TRUE(Near(Left(), 0xFF000000u));
  EXPECT_EQ(0x06, Frame());  // the uncover starts white, in this same frame
  EXPECT_TRUE(Near(Left(), Over(0xFFFFFFFFu, 250)));
  for (int step = 2; step <= 51; ++step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(0x02, Frame());
    if (step == 26) {
      EXPECT_TRUE(Near(Left(), Over(0xFFFFFFFFu, 125)));
    }
  }
  EXPECT_EQ(0x03, Frame());  // uncovered: the whole byte 3, the record released
  EXPECT_TRUE(Near(Left(), kRed));
  EXPECT_EQ(nullptr, scripter::CurrentStep());
  EXPECT_EQ(&scripter::DrawScriptScreen, s_->FrameCallback);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Transitions, RisingMaskWipeFollowsTheGreyLevels) {
  // Left half of the mask black (goes first), right half grey 200.
  std::vector<uint32_t> mask(size_t(width_) * height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) mask[size_t(y) * width_ + x] = x < 32 ? 0xFF000000u : 0xFFC8C8C8u;
  const std::string path = WriteImage("mask.png", width_, height_, mask);
  Start("effect[2,50,\"" + path + "\"]\neffect[2,50,ignored.png]\n");
  Frame();
  EXPECT_EQ(0x26, Frame());
  const int expectLeft[] = {50, 100, 150, 200, 250, 255, 255, 255, 255};
  const int expectRight[] = {0, 0, 0, 0, 50, 100, 150, 200, 250};
  for (int pass = 0; pass < 9; ++pass) {
    SCOPED_TRACE(pass + 1);
    ASSERT_EQ(0x22, Frame());
    EXPECT_TRUE(Near(Left(), Over(0xFF000000u, expectLeft[pass])));
    EXPECT_TRUE(Near(Right(), Over(0xFF000000u, expectRight[pass])));
  }
  EXPECT_EQ(0x23, Frame());  // the 10th pass completes every texel
  EXPECT_TRUE(Near(Right(), 0xFF000000u));
  // The uncover keeps the cover's mask: dark parts clear first.
  EXPECT_EQ(0x06, Frame());
  EXPECT_TRUE(Near(Left(), Over(0xFF000000u, 205)));
  EXPECT_TRUE(Near(Right(), 0xFF000000u));
  EXPECT_EQ(9, Until(3));  // the grey half clears once the threshold is back at 200
  EXPECT_TRUE(Near(Left(), kRed));
  EXPECT_TRUE(Near(Right(), kRed));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Transitions, MissingOrSmallMasksNeverReadOutside) {
  // A missing mask: the box, then the wipe runs as over a black mask (evenly: covered on
  // the 51st step at speed 5).
  Start("effect[2,5,\"" + dir_ + "/gone.png\"]\n");
  Frame();
  EXPECT_EQ(0x26, Frame());
  bool boxed = false;
  for (const std::string& b : Boxes())
    boxed |= b == "Scripter|マスク用テクスチャの作成に失敗しました。";
  EXPECT_TRUE(boxed);
  EXPECT_EQ(51, Until(0x23));
  EXPECT_TRUE(Near(Right(), 0xFF000000u));

  // A mask smaller than the screen: texels outside it read as black.
  DeleteScripter(s_);
  s_ = CreateScripter(layers_, &rec_.messages, &rec_.choices, ds_);
  s_->SetScreenSize(s_, width_, height_);
  layers_->DeleteAllGroups(layers_);
  const std::string small = WriteImage("small.png", 16, 8, std::vector<uint32_t>(16 * 8, 0xFFFFFFFFu));
  Start("effect[3,255,\"" + small + "\"]\n");
  Frame();
  EXPECT_EQ(0x26, Frame());
  EXPECT_EQ(0x22, Frame());  // falling: only the white part (inside the small image) goes first
  EXPECT_TRUE(Near(At(pixels_, width_, 2, 2), 0xFF000000u));
  EXPECT_TRUE(Near(Right(), kRed));
  EXPECT_EQ(0x23, Frame());  // the threshold reached 0: the rest follows
  EXPECT_TRUE(Near(Right(), 0xFF000000u));
}

TEST_F(Transitions, AnUncoverOfTheOtherFamilyLiftsTheCoverInItsOwn) {
  const std::string mask = WriteImage("m.png", width_, height_, std::vector<uint32_t>(size_t(width_) * height_, 0xFF000000u));
  // A fade cover lifted by a wipe uncover, then a wipe cover lifted by a white fade uncover.
  Start("effect[0,255]\neffect[2,255]\neffect[2,255,\"" + mask + "\"]\neffect[1,255]\nlyvis[bg,1]\n");
  Frame();
  EXPECT_EQ(0x26, Frame());
  EXPECT_EQ(0x22, Frame());  // alpha 255: running
  EXPECT_EQ(0x23, Frame());  // covered
  EXPECT_TRUE(Near(Left(), 0xFF000000u));
  EXPECT_EQ(0x06, Frame());  // the fade uncover of the black cover: alpha 0, running
  EXPECT_TRUE(Near(Left(), kRed));
  EXPECT_EQ(3, Frame());
  EXPECT_EQ(0x26, Frame());  // the wipe cover
  EXPECT_EQ(0x23, Frame());  // one pass at 255 over a black mask
  EXPECT_TRUE(Near(Left(), 0xFF000000u));
  EXPECT_EQ(3, Frame());  // a fade uncover of a wipe: the wipe clears, here in one pass
  EXPECT_TRUE(Near(Left(), kRed));
  EXPECT_EQ(nullptr, scripter::CurrentStep());
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace scripttest
