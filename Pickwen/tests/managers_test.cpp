// The game's manager set-up and texture loader (Starglade/shell/layer_managers.cpp), on the
// real device: what the three records are given, and what the loader makes of image files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layer_fixture.h"
#include "shell/managers.h"

IDirect3DDevice9* g_RenderDevice = nullptr;  // the program's entry sets it in the game

namespace {

using layertest::LayerDeviceTest;

// A 24-bit bottom-up BMP of w x h pixels (0xRRGGBB, top row first).
std::string Bmp24(int w, int h, const std::vector<uint32_t>& rgb) {
  const int stride = (w * 3 + 3) & ~3;
  const uint32_t size = 54 + uint32_t(stride * h);
  std::string b(size, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = char(v >> (8 * k));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(w));
  put32(22, uint32_t(h));
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = rgb[size_t(y) * w + x];
      const size_t at = 54 + size_t(h - 1 - y) * stride + size_t(x) * 3;
      b[at] = char(c);
      b[at + 1] = char(c >> 8);
      b[at + 2] = char(c >> 16);
    }
  return b;
}

class Managers : public LayerDeviceTest {
 protected:
  void SetUp() override {
    LayerDeviceTest::SetUp();
    g_RenderDevice = dev_;
  }
  void TearDown() override {
    g_RenderDevice = nullptr;
    LayerDeviceTest::TearDown();
  }
  std::string WriteBytes(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
      fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
    }
    return path;
  }
};

TEST_F(Managers, LoaderKeepsTheImageUnscaledInAPowerOfTwoTexture) {
  std::vector<uint32_t> big(640 * 480, 0xFF3366CC);
  big[479 * 640 + 639] = 0xFF00FF00;
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(LoadTextureCallback(&t, WriteImage("big.png", 640, 480, big).c_str()), 1);
  ASSERT_NE(t, nullptr);
  D3DSURFACE_DESC d{};
  t->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Width, 1024u);
  EXPECT_EQ(d.Height, 512u);
  EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
  EXPECT_EQ(t->GetLevelCount(), 1u);
  const std::vector<uint32_t> px = ReadTexture(t);
  EXPECT_EQ(px[0], 0xFF3366CCu);
  EXPECT_EQ(px[479 * 1024 + 639], 0xFF00FF00u) << "pixel for pixel, not scaled";
  EXPECT_EQ(px[0 * 1024 + 640] >> 24, 0u) << "transparent beyond the image";
  EXPECT_EQ(px[480 * 1024 + 0] >> 24, 0u);
  t->Release();

  // A 24-bit bitmap: magenta and the area beyond the image are fully transparent.
  const std::vector<uint32_t> rgb = {0xFF00FF, 0x102030, 0xFFFFFF, 0xFF00FE, 0xFF00FF, 0x000000};
  ASSERT_EQ(LoadTextureCallback(&t, WriteBytes("keyed.bmp", Bmp24(3, 2, rgb)).c_str()), 1);
  const std::vector<uint32_t> k = ReadTexture(t);
  t->GetLevelDesc(0, &d);
  ASSERT_EQ(d.Width, 4u);
  ASSERT_EQ(d.Height, 2u);
  EXPECT_EQ(k[0], 0x00000000u);
  EXPECT_EQ(k[1], 0xFF102030u);
  EXPECT_EQ(k[3] >> 24, 0u) << "the fourth column is beyond the image";
  EXPECT_EQ(k[4], 0xFFFF00FEu) << "only exact magenta is keyed";
  EXPECT_EQ(k[5], 0x00000000u);
  EXPECT_EQ(k[6], 0xFF000000u) << "black stays opaque";
  t->Release();
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Managers, AFailedLoadLeavesNoTextureAndOneBoxPerAttempt) {
  IDirect3DTexture9* t = reinterpret_cast<IDirect3DTexture9*>(0x1);  // whatever was there
  EXPECT_EQ(LoadTextureCallback(&t, (dir_ + "/missing.png").c_str()), 0);
  EXPECT_EQ(t, nullptr);
  WriteBytes("broken.png", "\x89PNG\r\n\x1a\n-not-an-image");
  EXPECT_EQ(LoadTextureCallback(&t, (dir_ + "/broken.png").c_str()), 0);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"|テクスチャの読み込みに失敗", "|テクスチャの読み込みに失敗"}));
}

TEST_F(Managers, CreatedInOrderWithTheContextsSpriteAndDevice) {
  D3DContext context{};
  context.device = dev_;
  context.sprite = sprite_;
  LayerManager* layers = nullptr;
  QLManager* messages = nullptr;
  PWManager* choices = nullptr;
  CreateManagers(&layers, &messages, &choices, context, window_);
  ASSERT_TRUE(layers && messages && choices);
  EXPECT_EQ(layers->loadTexture, LoadTextureCallback);
  EXPECT_EQ(layers->sprite, sprite_);
  EXPECT_EQ(layers->device, nullptr) << "set later by the first adventure scene";
  EXPECT_EQ(messages->loadTexture, LoadTextureCallback);
  EXPECT_EQ(messages->sprite, sprite_);
  EXPECT_EQ(messages->device, dev_);
  EXPECT_NE(messages->dc, nullptr);
  EXPECT_NE(messages->font, nullptr);
  // The menu came last: it was given both records and has its hidden group in the first.
  EXPECT_EQ(choices->layers, layers);
  EXPECT_EQ(choices->messages, messages);
  EXPECT_EQ(choices->sprite, sprite_);
  EXPECT_EQ(choices->device, dev_);
  ASSERT_EQ(layers->GetGroupCount(layers), 1);
  EXPECT_EQ(layers->groups, choices->group);
  EXPECT_STREQ(layers->groups->name, "PW");

  // The libraries load through the game's loader.
  const std::string img = WriteImage("title.png", 20, 10, std::vector<uint32_t>(200, 0xFFFFFFFF));
  layers->LoadSprite(layers, "PW", 1, "start", img.c_str(), 0, 0, RECT{0, 0, 20, 10}, 0, 0, 0);
  EXPECT_NE(layers->groups->textures->texture, nullptr);
  messages->AddFrame(messages, 1, (dir_ + "/nothing.png").c_str(), RECT{0, 0, 8, 8});
  EXPECT_EQ(messages->frames->texture, nullptr);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"|テクスチャの読み込みに失敗"}));

  // Deleted in reverse: the menu's group goes through the still-living layer manager.
  messages->DeleteAll(messages);
  DeleteManagers(layers, messages, choices, window_);
}

}  // namespace
