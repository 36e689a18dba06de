// Sprites and drawing: insertion by id, the sprite slots' lookups, what DrawLayers and
// DrawFullTexture ask of the sprite, and the composed picture on the real device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Lamintra.h"
#include "layer_fixture.h"
#include "recording_sprite.h"

namespace {

using layertest::At;
using layertest::LayerDeviceTest;
using layertest::Near;
using layertest::RecordingSprite;

constexpr RECT kWhole{0, 0, 0, 0};

class LayerSprites : public layertest::LayerManagerTest {
 protected:
  // A group with one w x h colour texture named "c".
  LayerGroup* ColorGroup(const char* name, uint32_t priority, D3DCOLOR color, int w = 8, int h = 8) {
    LayerGroup* g = m->AddGroup(m, priority, name);
    m->CreateColorTexture(m, name, "c", w, h, color, dev_);
    return g;
  }
};

std::vector<uint32_t> Ids(LayerGroup* g) {
  std::vector<uint32_t> out;
  for (LayerSprite* s = g->sprites; s; s = s->next) out.push_back(s->id);
  return out;
}

TEST_F(LayerSprites, InsertionByIdPutsARepeatedIdLast) {
  LayerGroup* g = ColorGroup("G", 1, 0xFFFFFFFF);
  for (uint32_t id : {5u, 3u}) m->AddSprite(m, "G", "c", id, 0, 0, kWhole, 0, 0, 0);
  EXPECT_EQ(Ids(g), (std::vector<uint32_t>{3, 5}));
  m->AddSprite(m, "G", "c", 4, 0, 0, kWhole, 0, 0, 0);
  EXPECT_EQ(Ids(g), (std::vector<uint32_t>{3, 4, 5}));
  LayerSprite* again = m->AddSprite(m, "G", "c", 4, 1, 2, RECT{1, 2, 3, 4}, 5, 6, 90);
  EXPECT_EQ(Ids(g), (std::vector<uint32_t>{3, 4, 5, 4}));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->x, 1);
  EXPECT_EQ(again->y, 2);
  EXPECT_EQ(again->src.bottom, 4);
  EXPECT_EQ(again->texture, g->textures->texture);
  EXPECT_EQ(again->visible, 1);
  EXPECT_EQ(again->color, 0xFFFFFFFFu);
  EXPECT_EQ(again->centerX, 5.0f);
  EXPECT_EQ(again->centerY, 6.0f);
  EXPECT_EQ(again->rotation, -1.5707964f);
  // A texture name the group does not have: the sprite is added without a texture.
  LayerSprite* bare = m->AddSprite(m, "G", "nothing", 9, 0, 0, kWhole, 0, 0, 0);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->texture, nullptr);
}

TEST_F(LayerSprites, SlotsFindTheirSpriteByGroupNameOrPriority) {
  // The second "G" gets its sprite while it is the only "G"; then the first goes in front.
  LayerGroup* second = ColorGroup("G", 6, 0xFFFFFFFF);
  m->AddSprite(m, "G", "c", 1, 0, 0, kWhole, 0, 0, 0);
  LayerGroup* first = ColorGroup("G", 5, 0xFFFFFFFF);
  m->AddSprite(m, "G", "c", 1, 0, 0, kWhole, 0, 0, 0);
  LayerGroup* other = ColorGroup("H", 5, 0xFFFFFFFF);  // equal priority: after "G" 6
  m->AddSprite(m, "H", "c", 1, 0, 0, kWhole, 0, 0, 0);
  ASSERT_EQ(m->groups, first);
  LayerSprite *a = first->sprites, *b = second->sprites, *h = other->sprites;
  ASSERT_TRUE(a && b && h);

  m->SetSpriteVisible(m, "G", 1, 0);  // every sprite of the id in every group of the name
  EXPECT_EQ(a->visible, 0);
  EXPECT_EQ(b->visible, 0);
  EXPECT_EQ(h->visible, 1);
  m->SetSpriteColor(m, "G", 1, 0x80FF0000);  // only the first
  m->SetSpriteCenter(m, "G", 1, 3, 4);
  m->SetSpriteRotation(m, "G", 1, -180);
  EXPECT_EQ(a->color, 0x80FF0000u);
  EXPECT_EQ(b->color, 0xFFFFFFFFu);
  EXPECT_EQ(a->centerX, 3.0f);
  EXPECT_EQ(b->centerX, 0.0f);
  EXPECT_FLOAT_EQ(a->rotation, 3.1415927f);
  EXPECT_EQ(b->rotation, 0.0f);

  m->SetSpritePosition(m, 5, 1, 40, 50);  // by priority: the first group of priority 5
  EXPECT_EQ(a->x, 40);
  EXPECT_EQ(h->x, 0);
  m->SetSpritePosition(m, 6, 1, 7, 8);
  EXPECT_EQ(b->y, 8);
  m->SetSpritePosition(m, 99, 1, 1, 1);  // no group of that priority, whatever the names
  EXPECT_EQ(a->x, 40);
  EXPECT_EQ(b->x, 7);
  EXPECT_EQ(h->x, 0);
}

TEST_F(LayerSprites, DrawLayersVisitsVisibleGroupsAndSpritesInListOrder) {
  RecordingSprite rec;
  m->sprite = &rec;
  ColorGroup("back", 10, 0xFFFFFFFF);
  ColorGroup("front", 20, 0xFFFFFFFF);
  ColorGroup("hidden", 30, 0xFFFFFFFF);
  m->AddSprite(m, "front", "c", 2, 7, 8, RECT{1, 2, 3, 4}, 5, 6, 90);
  m->AddSprite(m, "front", "c", 1, 0, 0, kWhole, 0, 0, 0);
  m->AddSprite(m, "front", "c", 3, 0, 0, kWhole, 0, 0, 0);
  m->AddSprite(m, "front", "none", 4, 0, 0, kWhole, 0, 0, 0);  // no texture: skipped
  m->AddSprite(m, "back", "c", 9, -3, 0, kWhole, 0, 0, 0);
  m->AddSprite(m, "hidden", "c", 1, 0, 0, kWhole, 0, 0, 0);
  m->SetGroupVisible(m, "hidden", 0);
  m->SetSpriteVisible(m, "front", 3, 0);
  m->SetSpriteColor(m, "front", 2, 0x40102030);
  m->DrawLayers(m);
  ASSERT_EQ(rec.Sequence(), "Begin Draw Draw Draw End");
  EXPECT_EQ(rec.calls[1].at.x, -3.0f);  // "back" first
  const layertest::SpriteCall& one = rec.calls[2];
  EXPECT_FALSE(one.hasSrc);  // bottom 0: the whole texture
  const layertest::SpriteCall& two = rec.calls[3];
  ASSERT_TRUE(two.hasSrc && two.hasCenter && two.hasAt);
  EXPECT_EQ(two.src.left, 1);
  EXPECT_EQ(two.src.bottom, 4);
  EXPECT_EQ(two.center.x, 5.0f);
  EXPECT_EQ(two.center.y, 6.0f);
  EXPECT_EQ(two.rotation, -1.5707964f);
  EXPECT_EQ(two.at.x, 7.0f);
  EXPECT_EQ(two.at.y, 8.0f);
  EXPECT_EQ(two.color, 0x40102030u);
  EXPECT_FALSE(rec.scaled);
  EXPECT_TRUE(Boxes().empty());

  // A failed Begin is reported, and the sprites are drawn and the bracket ended all the same.
  rec.calls.clear();
  rec.beginResult = E_FAIL;
  m->DrawLayers(m);
  EXPECT_EQ(rec.Sequence(), "Begin Draw Draw Draw End");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"|SIPAI"}));
  m->sprite = sprite_;
}

TEST_F(LayerSprites, DrawFullTextureDrawsOnceWithTheAlphaByte) {
  RecordingSprite rec;
  m->sprite = &rec;
  ColorGroup("G", 1, 0xFFFFFFFF);
  IDirect3DTexture9* t = m->groups->textures->texture;
  struct {
    int alpha;
    D3DCOLOR color;
  } cases[] = {{0x80, 0x80FFFFFF}, {300, 0x2CFFFFFF}, {0, 0x00FFFFFF}, {-1, 0xFFFFFFFF}};
  for (auto c : cases) {
    rec.calls.clear();
    EXPECT_EQ(m->DrawFullTexture(m, t, c.alpha), 1);
    ASSERT_EQ(rec.Sequence(), "Draw");  // no bracket of its own
    EXPECT_EQ(rec.calls[0].color, c.color) << c.alpha;
    EXPECT_FALSE(rec.calls[0].hasSrc || rec.calls[0].hasCenter || rec.calls[0].hasAt);
    EXPECT_EQ(rec.calls[0].rotation, 0.0f);
  }
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(m->DrawFullTexture(m, nullptr, 255), 1);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Lamintra.dll|テクスチャを描画できません"}));
  m->sprite = sprite_;

  // On the device: white at alpha 300 (44) over black is a dark grey.
  Frame([&] {
    sprite_->Begin();
    sprite_->End();
    m->DrawFullTexture(m, t, 300);
  });
  EXPECT_TRUE(Near(At(ReadBack(), width_, 4, 4), 0xFF2C2C2C, 3));
}

// A 32 x 32 image of four 16 x 16 quadrants: red, green / blue, yellow.
std::vector<uint32_t> Quadrants() {
  std::vector<uint32_t> px(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      px[y * 32 + x] = y < 16 ? (x < 16 ? 0xFFFF0000 : 0xFF00FF00) : (x < 16 ? 0xFF0000FF : 0xFFFFFF00);
  return px;
}

TEST_F(LayerSprites, ComposedPictureMatchesTheReference) {
  const std::string quad = WriteImage("quad.png", 32, 32, Quadrants());
  ColorGroup("back", 10, 0xFF202060, 128, 128);
  m->AddSprite(m, "back", "c", 1, 0, 0, kWhole, 0, 0, 0);
  m->AddGroup(m, 20, "front");
  m->LoadSprite(m, "front", 1, "quad", quad.c_str(), 8, 8, kWhole, 0, 0, 0);  // whole image
  m->AddSprite(m, "front", "quad", 2, 56, 8, RECT{16, 0, 32, 16}, 0, 0, 0);   // green part
  m->AddSprite(m, "front", "quad", 3, 8, 72, kWhole, 0, 0, 0);
  m->SetSpriteColor(m, "front", 3, 0x80FFFFFF);  // half transparent over the back
  m->CreateColorTexture(m, "front", "bar", 32, 8, 0xFFFF8000, dev_);
  m->AddSprite(m, "front", "bar", 4, 72, 56, kWhole, 16, 4, 90);  // upright about its centre
  m->AddSprite(m, "front", "quad", 5, 80, 88, RECT{0, 0, 32, 16}, 0, 0, 45);  // about its corner
  m->LoadSprite(m, "front", 6, "gone", (dir_ + "/missing.png").c_str(), 0, 0, kWhole, 0, 0, 0);
  ColorGroup("late", 10, 0xFFFFFFFF, 16, 16);  // equal priority: drawn over everything
  m->AddSprite(m, "late", "c", 1, 32, 32, kWhole, 0, 0, 0);
  ColorGroup("hidden", 30, 0xFFFF00FF, 128, 128);
  m->AddSprite(m, "hidden", "c", 1, 0, 0, kWhole, 0, 0, 0);
  m->SetGroupVisible(m, "hidden", 0);

  Frame([&] { m->DrawLayers(m); });
  const std::vector<uint32_t> px = ReadBack();
  auto at = [&](int x, int y) { return At(px, width_, x, y); };
  EXPECT_TRUE(Near(at(10, 10), 0xFFFF0000));   // whole image: red quadrant
  EXPECT_TRUE(Near(at(26, 10), 0xFF00FF00));   // green quadrant
  EXPECT_TRUE(Near(at(10, 38), 0xFF0000FF));   // blue, left of the white square
  EXPECT_TRUE(Near(at(36, 36), 0xFFFFFFFF));   // the later equal priority on top
  EXPECT_TRUE(Near(at(60, 12), 0xFF00FF00));   // source rectangle: only green
  EXPECT_TRUE(Near(at(71, 12), 0xFF00FF00));
  EXPECT_TRUE(Near(at(72, 12), 0xFF202060));   // 16 pixels wide, no more
  EXPECT_TRUE(Near(at(12, 76), 0xFF901030));   // half red over the back
  EXPECT_TRUE(Near(at(88, 46), 0xFFFF8000));   // the bar stands upright: x 84..91, y 44..75
  EXPECT_TRUE(Near(at(88, 74), 0xFFFF8000));
  EXPECT_TRUE(Near(at(78, 60), 0xFF202060));
  EXPECT_TRUE(Near(at(2, 2), 0xFF202060));     // nothing of the hidden group
  EXPECT_TRUE(layertest::MatchesReference("Lamintra", "layers", width_, height_, px, dir_));
}

TEST_F(LayerSprites, ASpriteKeepsShowingItsTextureAfterTheNodeGoes) {
  ColorGroup("G", 1, 0xFF00FF00);
  m->AddSprite(m, "G", "c", 1, 0, 0, kWhole, 0, 0, 0);
  m->DeleteTexture(m, "G", "c");
  EXPECT_EQ(m->GetTextureCount(m, "G"), 0);
  Frame([&] { m->DrawLayers(m); });
  EXPECT_TRUE(Near(At(ReadBack(), width_, 4, 4), 0xFF00FF00));
  m->ReleaseAllTextures(m);
  m->ReloadAllTextures(m);
  Frame([&] { m->DrawLayers(m); });
  EXPECT_TRUE(Near(At(ReadBack(), width_, 4, 4), 0xFF00FF00));
}

}  // namespace
