// The stage HUD drawn on the offscreen device and read back: bars, digits, icons, lock-on
// symbols and the "clear" image land where they should, and odd values draw nothing wrong.
#include <gtest/gtest.h>
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fixtures.h"
#include "testsupport/offscreen_device.h"
#include "stage/enemy.h"
#include "stage/hud.h"
#include "stage/stage_hud.h"
#include "stage/stage_types.h"
#include "toolkit/texture_manager.h"

namespace {

// A distinct opaque colour per texture id.
uint32_t ColourOf(int id) {
  return (uint32_t(40 + (id * 53) % 200) << 16) | (uint32_t(40 + (id * 97) % 200) << 8) |
         uint32_t(40 + (id * 31) % 200);
}

int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

// c drawn with the modulation colour mod over black.
uint32_t Blended(uint32_t c, uint32_t mod) {
  int a = Channel(mod, 24);
  uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    int v = Channel(c, shift) * Channel(mod, shift) / 255 * a / 255;
    out |= uint32_t(v) << shift;
  }
  return out;
}

int lockMarkerCalls = 0;
void CountLockMarkers(ID3DXSprite*) { ++lockMarkerCalls; }

// One device and one texture store for the whole suite: the platform allows one device at a
// time, and textures the sprite has drawn keep theirs alive.
class HudDraw : public ::testing::Test {
 protected:
  static constexpr int width_ = 640;
  static constexpr int height_ = 480;

  static void SetUpTestSuite() {
    testsupport::DeviceOptions options;
    options.width = width_;
    options.height = height_;
    testsupport::OffscreenDevice made;
    made.Open(options);  // a device that cannot be made leaves dev_ null: each test fails
    window_ = made.window;
    d3d_ = made.d3d;
    dev_ = made.device;
  }
  static void TearDownTestSuite() {
    testsupport::OffscreenDevice{window_, d3d_, dev_}.Close();
    dev_ = nullptr;
    d3d_ = nullptr;
    window_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(dev_, nullptr);
    char cwd[4096];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    saved_ = cwd;
    for (int id = 0; id < kStageTextureCount; ++id) {
      int w = 8, h = 8;
      if (id == 1) w = 64, h = 256;   // the energy column
      if (id == 59) w = 256, h = 8;   // the wave strip
      if (id == 60) w = 32, h = 256;  // the boost column
      dir_.Write(kStageTextureFiles[id],
                 tktest::Bmp(w, h, std::vector<uint32_t>(size_t(w) * h, ColourOf(id))));
    }
    SetCurrentDirectoryA(dir_.path().c_str());
    for (int id = 0; id < kStageTextureCount; ++id)
      store_.StoreTexture(dev_, kStageTextureFiles[id]);
    SetCurrentDirectoryA(saved_.c_str());
    ASSERT_EQ(store_.Count(), kStageTextureCount);
    ASSERT_EQ(D3DXCreateSprite(dev_, &sprite_), D3D_OK);

    memset(&state_, 0, sizeof state_);
    hud_ = HudState{};
    memset(g_EnergyGauge.bubbles, 0, sizeof g_EnergyGauge.bubbles);
    memset(g_BoostGauge.bubbles, 0, sizeof g_BoostGauge.bubbles);
    g_EnergyGauge.Init(580, 605, 1000, 59, 222);
    g_BoostGauge.Init(520, 535, 1000, 155, 140);
    InitScoreDigits(7, 60.0f, 40.0f, 20.0f);
    StartCountdown(180, 3);
    view_ = HudView{1000, 1000, 0.0f, 0.0f, FALSE, 0, nullptr, CountLockMarkers};
    lockMarkerCalls = 0;
  }
  void TearDown() override {
    FreeCountdown();
    FreeScoreDigits();
    if (sprite_) sprite_->Release();
    store_.ReleaseAllTextures();
  }

  std::vector<uint32_t> ReadBack() {
    std::vector<uint32_t> out(size_t(width_) * height_);
    IDirect3DSurface9* bb = nullptr;
    if (FAILED(dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb))) return out;
    D3DLOCKED_RECT lr;
    if (SUCCEEDED(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
      for (int y = 0; y < height_; ++y)
        memcpy(&out[size_t(y) * width_], static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch,
               width_ * 4);
      bb->UnlockRect();
    }
    bb->Release();
    return out;
  }

  void Draw() {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(dev_->BeginScene(), D3D_OK);
    sprite_->Begin();
    DrawStageHud(sprite_, &store_, &hud_, &state_, view_);
    sprite_->End();
    dev_->EndScene();
    pixels_ = ReadBack();
  }
  uint32_t At(int x, int y) { return pixels_[size_t(y) * width_ + x] & 0xFFFFFF; }
  void ExpectNear(int x, int y, uint32_t want) {
    uint32_t got = At(x, y);
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(Channel(got, shift), Channel(want, shift), 3)
          << "at (" << x << ", " << y << ") got " << std::hex << got << " want " << want;
  }

  static HWND window_;
  static IDirect3D9* d3d_;
  static IDirect3DDevice9* dev_;
  tktest::TempDir dir_;
  Texture_Manager store_;
  ID3DXSprite* sprite_ = nullptr;
  std::string saved_;
  StageState state_;
  HudState hud_;
  HudView view_;
  std::vector<uint32_t> pixels_;
};

HWND HudDraw::window_ = nullptr;
IDirect3D9* HudDraw::d3d_ = nullptr;
IDirect3DDevice9* HudDraw::dev_ = nullptr;

TEST_F(HudDraw, EnergyColumnGrowsUpFromTheBottomOfTheBar) {
  const uint32_t bar = Blended(ColourOf(1), 0x9FFFFFFF);
  struct Case {
    int energy;
    int top;  // first row of the column
  } cases[] = {{1000, 59}, {500, 170}, {100, 259}};
  for (const Case& c : cases) {
    view_.energy = c.energy;
    Draw();
    ExpectNear(600, c.top + 8, bar);
    ExpectNear(600, 280, bar);
    ExpectNear(600, 283, 0);  // below the bar
    if (c.top > 70) ExpectNear(600, c.top - 10, 0);
  }
}

TEST_F(HudDraw, NoEnergyOrLessDrawsNoColumn) {
  for (int energy : {0, -3, -50}) {
    view_.energy = energy;
    Draw();
    // The wave lies on the bottom of the empty bar; nothing below it.
    ExpectNear(600, 277, Blended(ColourOf(59), 0x9FFFFFFF));
    for (int y = 281; y < 300; ++y) ExpectNear(600, y, 0);
    for (int y = 240; y < 275; ++y) ExpectNear(600, y, 0);
  }
}

TEST_F(HudDraw, ScoreClimbsOnePointPerFrameAndShowsItsDigits) {
  state_.score = 1234;
  state_.shownScore = 1232;
  Draw();
  EXPECT_EQ(state_.shownScore, 1233);
  Draw();
  EXPECT_EQ(state_.shownScore, 1234);
  Draw();
  EXPECT_EQ(state_.shownScore, 1234);
  // "0001234" from (60, 40), 20 pixels apart, each digit image found by its name.
  const char* text = "0001234";
  for (int i = 0; i < 7; ++i) ExpectNear(62 + 20 * i, 42, ColourOf(44 + (text[i] - '0')));
  // The countdown "180" from (290, 0).
  ExpectNear(292, 2, ColourOf(45));
  ExpectNear(312, 2, ColourOf(52));
  ExpectNear(332, 2, ColourOf(44));
}

TEST_F(HudDraw, MissileIconsShowTheMissilesNotInFlight) {
  const uint32_t icon = ColourOf(54);
  for (int inFlight : {0, 3, 8}) {
    view_.missilesInFlight = inFlight;
    Draw();
    for (int i = 0; i < 8; ++i) {
      // Scaled 0.5: a 4 x 4 icon at (10, 450 - 18 i).
      if (i < 8 - inFlight)
        ExpectNear(11, 451 - 18 * i, icon);
      else
        ExpectNear(11, 451 - 18 * i, 0);
    }
  }
}

TEST_F(HudDraw, LockSymbolsOnVisibleLiveEnemiesUnlessBoosting) {
  EnemyNode nodes[3];
  memset(static_cast<void*>(nodes), 0, sizeof nodes);
  nodes[0].screen = D3DXVECTOR3(300.0f, 300.0f, 5.0f);
  nodes[0].hp = 10;
  nodes[1].screen = D3DXVECTOR3(200.0f, 300.0f, -5.0f);  // behind the camera
  nodes[1].hp = 10;
  nodes[2].screen = D3DXVECTOR3(100.0f, 300.0f, 5.0f);  // already dead
  nodes[2].hp = 0;
  nodes[0].next = &nodes[1];
  nodes[1].next = &nodes[2];
  view_.firstEnemy = &nodes[0];
  const uint32_t lock = Blended(ColourOf(22), 0xAF00FF00);
  Draw();
  ExpectNear(293, 293, lock);
  ExpectNear(193, 293, 0);
  ExpectNear(93, 293, 0);
  EXPECT_EQ(lockMarkerCalls, 1);
  view_.boosting = TRUE;
  Draw();
  ExpectNear(293, 293, 0);
  EXPECT_EQ(lockMarkerCalls, 1);
}

TEST_F(HudDraw, ClearImageOnlyInTheClearedState) {
  Draw();
  ExpectNear(108, 209, 0);
  state_.state = kStageCleared;
  Draw();
  ExpectNear(108, 209, ColourOf(66));
  ExpectNear(2, 42, ColourOf(67));  // drawn in every state
}

TEST_F(HudDraw, MissingImagesAreSkipped) {
  // A store without the digit images: the rest of the HUD is still drawn.
  store_.ReleaseTexture("1.png");
  store_.ReleaseTexture("2.png");
  state_.score = state_.shownScore = 2121;
  Draw();
  ExpectNear(122, 42, 0);
  ExpectNear(600, 100, Blended(ColourOf(1), 0x9FFFFFFF));
}

TEST_F(HudDraw, NeedlesAndWaveAdvancePerFrame) {
  hud_.swingStep = 6.0f;
  hud_.spinStep = 3.0f;
  hud_.waveScroll = 158.0f;
  Draw();
  EXPECT_EQ(hud_.hudFrame, 1u);
  EXPECT_EQ(hud_.swingNeedle, 6);
  EXPECT_EQ(hud_.spinNeedle, 3);
  EXPECT_FLOAT_EQ(hud_.waveScroll, 159.0f);
  Draw();
  EXPECT_FLOAT_EQ(hud_.waveScroll, 0.0f);
  // The swinging needles turn back past 70 and past -60.
  int most = 0, least = 0;
  for (int i = 0; i < 60; ++i) {
    Draw();
    most = std::max(most, hud_.swingNeedle);
    least = std::min(least, hud_.swingNeedle);
  }
  EXPECT_EQ(most, 72);
  EXPECT_EQ(least, -66);
}

}  // namespace
