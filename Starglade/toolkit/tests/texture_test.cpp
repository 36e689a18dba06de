// The texture store on the offscreen device: store order and lookup by name and id, the
// unscaled power-of-two upload and the colour key, and the boxes of its failures.
#include <string>

#include "fixtures.h"
#include "toolkit/texture_manager.h"

using namespace tktest;

namespace {

class TextureStoreTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    GetCurrentDirectoryA(sizeof cwd_, cwd_);
    SetCurrentDirectoryA(dir_.path().c_str());
    std::vector<uint32_t> red(48 * 20, 0xFF0000);
    dir_.Write("a.bmp", Bmp(48, 20, red));
    dir_.Write("b.bmp", Bmp(4, 4, std::vector<uint32_t>(16, 0x00FF00)));
    dir_.Write("c.bmp", Bmp(4, 4, std::vector<uint32_t>(16, 0x0000FF)));
    dir_.Write("bad.png", std::string("not an image"));
  }
  void TearDown() override {
    store_.ReleaseAllTextures();
    SetCurrentDirectoryA(cwd_);
    DeviceTest::TearDown();
  }
  std::vector<uint32_t> Texels(IDirect3DTexture9* t, UINT* w, UINT* h) {
    D3DSURFACE_DESC d{};
    t->GetLevelDesc(0, &d);
    *w = d.Width;
    *h = d.Height;
    std::vector<uint32_t> out(size_t(d.Width) * d.Height);
    D3DLOCKED_RECT lr{};
    if (FAILED(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY))) return {};
    for (UINT y = 0; y < d.Height; ++y)
      memcpy(&out[size_t(y) * d.Width], static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch,
             d.Width * 4);
    t->UnlockRect(0);
    return out;
  }

  char cwd_[4096] = {};
  Texture_Manager store_;
};

}  // namespace

TEST_F(TextureStoreTest, IdsFollowTheOrderOfSuccessfulStores) {
  store_.StoreTexture(dev_, "a.bmp");
  store_.StoreTexture(dev_, "a.bmp");  // duplicate: one box, nothing stored
  store_.StoreTexture(dev_, "missing.bmp");
  store_.StoreTexture(dev_, "b.bmp");
  EXPECT_EQ(store_.Count(), 2);
  EXPECT_EQ(store_.FindTexture("b.bmp"), store_.GetTexture(1));
  EXPECT_EQ(store_.FindTexture("a.bmp"), store_.GetTexture(0));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         "Texture_Manager|a.bmp" + U8(u8"は既に格納されています。"),
                         "Texture_Manager|" + U8(u8"テクスチャ格納に失敗")}));

  // StoreTextureEx does not look for duplicates; FindTexture returns the earlier entry.
  store_.StoreTextureEx(dev_, "b.bmp", 0, 0, 0);
  EXPECT_EQ(store_.Count(), 3);
  EXPECT_NE(store_.GetTexture(2), store_.GetTexture(1));
  EXPECT_EQ(store_.FindTexture("b.bmp"), store_.GetTexture(1));

  // Removing one entry moves the later ids down; emptying starts again at 0.
  store_.ReleaseTexture("a.bmp");
  EXPECT_EQ(store_.Count(), 2);
  store_.ReleaseTexture("nothing");
  store_.ReleaseAllTextures();
  EXPECT_EQ(store_.Count(), 0);
  store_.StoreTexture(dev_, "c.bmp");
  EXPECT_EQ(store_.FindTexture("c.bmp"), store_.GetTexture(0));
}

TEST_F(TextureStoreTest, ImagesLandUnscaledAndTheKeyTurnsTransparent) {
  store_.StoreTexture(dev_, "a.bmp");
  UINT w = 0, h = 0;
  std::vector<uint32_t> t = Texels(store_.GetTexture(0), &w, &h);
  ASSERT_EQ(w, 64u);
  ASSERT_EQ(h, 32u);
  EXPECT_EQ(t[0], 0xFFFF0000u);
  EXPECT_EQ(t[19 * 64 + 47], 0xFFFF0000u);
  // Right of and below the image: black (and transparent where the format has alpha; a
  // 24-bit image gives a format without it).
  EXPECT_EQ(t[19 * 64 + 48] & 0xFFFFFF, 0u);
  EXPECT_EQ(t[20 * 64 + 0] & 0xFFFFFF, 0u);

  std::vector<uint32_t> keyed(64 * 64, 0xFF00FF);
  for (int i = 0; i < 64; ++i) keyed[i * 64 + i] = 0x123456;
  dir_.Write("gun.bmp", Bmp(64, 64, keyed));
  store_.StoreTextureEx(dev_, "gun.bmp", 64, 64, 0xFFFF00FF);
  t = Texels(store_.GetTexture(1), &w, &h);
  ASSERT_EQ(w, 64u);
  EXPECT_EQ(t[1], 0u);
  EXPECT_EQ(t[5 * 64 + 5], 0xFF123456u);
}

TEST_F(TextureStoreTest, MissesAndBadIdsAreReportedOnceAndReturnNull) {
  store_.StoreTexture(dev_, "a.bmp");
  store_.StoreTextureEx(dev_, "bad.png", 64, 64, 0);
  EXPECT_EQ(store_.Count(), 1);
  // Asked every frame: one box for each missing name, exact case only.
  for (int frame = 0; frame < 100; ++frame) {
    EXPECT_EQ(store_.FindTexture("A.BMP"), nullptr);
    EXPECT_EQ(store_.FindTexture("3.png"), nullptr);
  }
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         "ERROR|" + U8(u8"テクスチャ格納に失敗"),
                         "A.BMP|" + U8(u8"上記の画像ファイルは見つかりませんでした。"),
                         "3.png|" + U8(u8"上記の画像ファイルは見つかりませんでした。")}));
  // A store that came out short (a file failed) hands out NULL past its end.
  EXPECT_EQ(store_.GetTexture(1), nullptr);
  EXPECT_EQ(store_.GetTexture(71), nullptr);
  EXPECT_EQ(store_.GetTexture(-1), nullptr);

  // A name longer than any fixed message buffer.
  std::string longName = std::string(100, 'a') + "/" + std::string(100, 'b') + "/" +
                         std::string(100, 'c') + ".bmp";
  dir_.Write(longName, Bmp(4, 4, std::vector<uint32_t>(16, 0)));
  store_.StoreTexture(dev_, longName.c_str());
  ClearBoxes();
  store_.StoreTexture(dev_, longName.c_str());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "Texture_Manager|" + longName + U8(u8"は既に格納されています。"));
}

TEST_F(TextureStoreTest, AnEmptySlotKeepsTheLaterIdsAndCountsAsMissing) {
  store_.StoreTexture(dev_, "a.bmp");
  store_.StoreEmpty("missing.bmp");
  store_.StoreTexture(dev_, "b.bmp");
  ASSERT_EQ(store_.Count(), 3);
  EXPECT_EQ(store_.GetTexture(1), nullptr);
  EXPECT_NE(store_.GetTexture(2), nullptr);
  EXPECT_EQ(store_.FindTexture("b.bmp"), store_.GetTexture(2));
  // By name the empty slot is a miss: one box, however often it is asked.
  for (int frame = 0; frame < 10; ++frame) EXPECT_EQ(store_.FindTexture("missing.bmp"), nullptr);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         "missing.bmp|" + U8(u8"上記の画像ファイルは見つかりませんでした。")}));
  // The bad-id report is for ids outside the store, not for an empty slot inside it.
  EXPECT_EQ(store_.GetTexture(3), nullptr);

  // A later store of that name fills the slot in place rather than appending or refusing.
  ClearBoxes();
  dir_.Write("missing.bmp", Bmp(4, 4, std::vector<uint32_t>(16, 0xFFFFFF)));
  store_.StoreTexture(dev_, "missing.bmp");
  EXPECT_TRUE(Boxes().empty());
  ASSERT_EQ(store_.Count(), 3);
  ASSERT_NE(store_.GetTexture(1), nullptr);
  EXPECT_EQ(store_.FindTexture("missing.bmp"), store_.GetTexture(1));

  // Releasing by name and emptying the store take empty slots too.
  store_.StoreEmpty("gone.bmp");
  store_.ReleaseTexture("gone.bmp");
  EXPECT_EQ(store_.Count(), 3);
  store_.ReleaseAllTextures();
  EXPECT_EQ(store_.Count(), 0);
}
