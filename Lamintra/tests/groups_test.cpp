// Groups and textures: insertion by priority, lookups on the first match, names cut to their
// fields, colour and blank textures, releasing and reloading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Lamintra.h"
#include "layer_fixture.h"

namespace {

using layertest::LayerDeviceTest;

std::vector<uint32_t> Priorities(LayerManager* m) {
  std::vector<uint32_t> out;
  for (LayerGroup* g = m->groups; g; g = g->next) out.push_back(g->priority);
  return out;
}

// A loader that records its paths and never creates anything.
std::vector<std::string> g_loaded;
int RecordingLoader(IDirect3DTexture9** slot, const char* path) {
  g_loaded.push_back(path);
  *slot = nullptr;
  return 0;
}

class LayerGroups : public ::testing::Test {
 protected:
  void SetUp() override {
    g_loaded.clear();
    m = CreateLayerManager(RecordingLoader, nullptr);
    ASSERT_NE(m, nullptr);
  }
  void TearDown() override {
    m->DeleteAllGroups(m);
    EXPECT_EQ(m->GetGroupCount(m), 0);
    EXPECT_EQ(m->groups, nullptr);
    DeleteLayerManager(m);
  }
  LayerManager* m = nullptr;
};

TEST_F(LayerGroups, InsertionByPriorityPutsARepeatedPriorityLast) {
  struct Case {
    std::vector<uint32_t> added, order;
  } cases[] = {
      {{10, 0xFFFFFFFF, 12}, {10, 12, 0xFFFFFFFF}},
      {{10, 10}, {10, 10}},
      {{5, 20, 10, 10}, {5, 10, 20, 10}},
      {{5, 10, 20, 10, 15}, {5, 10, 15, 20, 10}},
      {{10, 5}, {5, 10}},
      {{7}, {7}},
  };
  for (const Case& c : cases) {
    for (size_t i = 0; i < c.added.size(); ++i) {
      LayerGroup* g = m->AddGroup(m, c.added[i], ("g" + std::to_string(i)).c_str());
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(g->visible, 1);
      EXPECT_EQ(g->textureCount, 0);
    }
    EXPECT_EQ(Priorities(m), c.order) << "case starting " << c.added[0];
    EXPECT_EQ(m->GetGroupCount(m), int(c.added.size()));
    m->DeleteAllGroups(m);
  }
  // Of two equal priorities, the one added later comes later.
  m->AddGroup(m, 10, "first");
  m->AddGroup(m, 10, "second");
  EXPECT_STREQ(m->groups->name, "first");
  EXPECT_STREQ(m->groups->next->name, "second");
}

TEST_F(LayerGroups, NameSlotsActOnTheFirstGroupOfThatName) {
  // The second "A" gets its texture while it is still the only one.
  LayerGroup* b = m->AddGroup(m, 2, "A");
  m->LoadTexture(m, "A", "two", "two.png");
  LayerGroup* a = m->AddGroup(m, 1, "A");
  m->AddGroup(m, 3, "a");  // names are case-sensitive
  ASSERT_EQ(m->groups, a);
  m->LoadTexture(m, "A", "one", "one.png");
  EXPECT_EQ(a->textureCount, 1);
  EXPECT_EQ(b->textureCount, 1);
  EXPECT_EQ(m->GetTextureCount(m, "a"), 0);
  m->SetGroupVisible(m, "A", 0);
  EXPECT_EQ(a->visible, 0);
  EXPECT_EQ(b->visible, 1);

  // DeleteTexture looks through every group of the name: "two" is only in the second.
  EXPECT_EQ(m->DeleteTexture(m, "A", "two"), 1);
  EXPECT_EQ(b->textureCount, 0);
  EXPECT_EQ(b->textures, nullptr);
  EXPECT_EQ(a->textureCount, 1);

  // DeleteGroup removes only the first; the next call finds the second.
  EXPECT_EQ(m->DeleteGroup(m, "A"), 1);
  EXPECT_EQ(m->groups, b);
  EXPECT_EQ(m->GetGroupCount(m), 2);
  EXPECT_EQ(m->GetTextureCount(m, "A"), 0);
  EXPECT_EQ(m->DeleteGroup(m, "A"), 1);
  EXPECT_EQ(m->GetTextureCount(m, "A"), -1);
  EXPECT_EQ(m->GetGroupCount(m), 1);
  EXPECT_EQ(g_loaded, (std::vector<std::string>{"two.png", "one.png"}));
}

TEST_F(LayerGroups, UnknownNamesChangeNothing) {
  m->AddGroup(m, 1, "G");
  RECT r{0, 0, 0, 0};
  EXPECT_EQ(m->GetTextureCount(m, "nope"), -1);
  EXPECT_EQ(m->DeleteGroup(m, "nope"), 1);
  EXPECT_EQ(m->ReleaseGroupTextures(m, "nope"), 1);
  EXPECT_EQ(m->DeleteTexture(m, "nope", "t"), 1);
  EXPECT_EQ(m->DeleteTexture(m, "G", "nope"), 1);
  EXPECT_EQ(m->LoadTexture(m, "nope", "t", "t.png"), 1);
  EXPECT_EQ(m->CreateColorTexture(m, "nope", "t", 4, 4, 0xFFFFFFFF, nullptr), 1);
  EXPECT_EQ(m->AddSprite(m, "nope", "t", 1, 0, 0, r, 0, 0, 0), nullptr);
  EXPECT_EQ(m->LoadSprite(m, "nope", 1, "t", "t.png", 0, 0, r, 0, 0, 0), 1);
  m->SetGroupVisible(m, "nope", 0);
  m->SetSpriteVisible(m, "G", 9, 0);
  m->SetSpritePosition(m, 77, 1, 5, 5);
  m->SetSpriteColor(m, "nope", 1, 0);
  m->SetSpriteCenter(m, "nope", 1, 1, 1);
  m->SetSpriteRotation(m, "nope", 1, 1);
  EXPECT_EQ(m->GetGroupCount(m), 1);
  EXPECT_EQ(m->groups->visible, 1);
  EXPECT_EQ(m->groups->textures, nullptr);
  EXPECT_EQ(m->groups->sprites, nullptr);
  EXPECT_TRUE(g_loaded.empty());
  // NULL names from a broken caller are empty names.
  EXPECT_EQ(m->GetTextureCount(m, nullptr), -1);
}

TEST_F(LayerGroups, LongNamesAreCutToTheirFieldsAndStillFound) {
  const std::string longName(200, 'n');
  LayerGroup* g = m->AddGroup(m, 1, longName.c_str());
  EXPECT_EQ(strlen(g->name), 67u);
  EXPECT_EQ(m->GetTextureCount(m, longName.c_str()), 0);
  EXPECT_EQ(m->GetTextureCount(m, longName.substr(0, 67).c_str()), 0);
  EXPECT_EQ(m->GetTextureCount(m, longName.substr(0, 66).c_str()), -1);

  const std::string longPath(300, 'p');
  m->LoadTexture(m, longName.c_str(), longName.c_str(), longPath.c_str());
  ASSERT_NE(g->textures, nullptr);
  EXPECT_EQ(strlen(g->textures->name), 64u);
  EXPECT_EQ(strlen(g->textures->path), 130u);
  EXPECT_EQ(g_loaded.back(), longPath);  // the load itself uses the whole path

  // A cut never separates a lead byte from its trail byte: 40 two-byte characters (80 bytes)
  // keep 33 characters (66 bytes) in the 67-byte field.
  std::string kana;
  for (int i = 0; i < 40; ++i) kana += "あ";
  ASSERT_EQ(kana.size(), 80u);
  LayerGroup* k = m->AddGroup(m, 2, kana.c_str());
  EXPECT_EQ(strlen(k->name), 66u);
  EXPECT_EQ(m->GetTextureCount(m, kana.c_str()), 0);
  // A lead byte at the very end of a name is kept as one byte.
  const char broken[] = {'x', char(0x82), 0};
  LayerGroup* b = m->AddGroup(m, 3, broken);
  EXPECT_STREQ(b->name, broken);
}

TEST_F(LayerGroups, CreateBlankTextureNeedsTheStoredDevice) {
  IDirect3DTexture9* t = reinterpret_cast<IDirect3DTexture9*>(1);
  EXPECT_EQ(m->CreateBlankTexture(m, 64, 64, &t), 0);
  EXPECT_EQ(t, nullptr);
  IDirect3DTexture9* loaded = nullptr;
  EXPECT_EQ(m->LoadTextureFile(m, "mask.png", &loaded), 1);
  EXPECT_EQ(g_loaded, (std::vector<std::string>{"mask.png"}));
}

// With a device: colour textures, the blank texture, loading, releasing and reloading.
using LayerTextures = layertest::LayerManagerTest;

TEST_F(LayerTextures, ColorTextureFillsEveryTexel) {
  m->AddGroup(m, 12, "fade");
  EXPECT_EQ(m->CreateColorTexture(m, "fade", "fade_color", 640, 480, 0xFFFFFFFF, dev_), 1);
  EXPECT_EQ(m->CreateColorTexture(m, "fade", "odd", 13, 7, 0x80123456, dev_), 1);
  EXPECT_EQ(m->GetTextureCount(m, "fade"), 2);
  LayerTexture* white = m->groups->textures;
  ASSERT_NE(white->texture, nullptr);
  EXPECT_STREQ(white->path, "");
  D3DSURFACE_DESC d{};
  white->texture->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(white->texture->GetLevelCount(), 1u);
  for (auto [t, color] : {std::pair{white->texture, 0xFFFFFFFFu}, {white->next->texture, 0x80123456u}}) {
    std::vector<uint32_t> px = ReadTexture(t);
    size_t wrong = 0;
    for (uint32_t p : px) wrong += p != color;
    EXPECT_EQ(wrong, 0u) << std::hex << color;
  }
  EXPECT_TRUE(Boxes().empty());

  // Without a device the node is kept without a texture and the box says why.
  EXPECT_EQ(m->CreateColorTexture(m, "fade", "none", 8, 8, 0xFFFFFFFF, nullptr), 1);
  EXPECT_EQ(m->GetTextureCount(m, "fade"), 3);
  EXPECT_EQ(white->next->next->texture, nullptr);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"FAILED|CreateTexture"}));
}

TEST_F(LayerTextures, BlankTextureOnTheStoredDevice) {
  IDirect3DTexture9* t = nullptr;
  EXPECT_EQ(m->CreateBlankTexture(m, 64, 32, &t), 0);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"|テクスチャの作成に失敗しました"}));
  EXPECT_EQ(m->SetDevice(m, dev_), 1);
  ASSERT_EQ(m->CreateBlankTexture(m, 64, 32, &t), 1);
  D3DSURFACE_DESC d{};
  t->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Width, 64u);
  EXPECT_EQ(d.Height, 32u);
  EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
  t->Release();
}

TEST_F(LayerTextures, ReleaseAndReloadGiveFreshTexturesWithoutLeaks) {
  const std::string red = WriteImage("red.png", 4, 4, std::vector<uint32_t>(16, 0xFFFF0000));
  m->AddGroup(m, 1, "G");
  m->LoadTexture(m, "G", "red", red.c_str());
  m->LoadTexture(m, "G", "missing", (dir_ + "/missing.png").c_str());
  m->CreateColorTexture(m, "G", "blue", 4, 4, 0xFF0000FF, dev_);
  LayerTexture* r = m->groups->textures;
  LayerTexture* missing = r->next;
  LayerTexture* blue = missing->next;
  ASSERT_NE(r->texture, nullptr);
  EXPECT_EQ(missing->texture, nullptr);  // the node stays, without a texture
  EXPECT_EQ(m->GetTextureCount(m, "G"), 3);

  m->ReleaseAllTextures(m);
  EXPECT_EQ(r->texture, nullptr);
  EXPECT_EQ(blue->texture, nullptr);
  EXPECT_EQ(m->ReloadAllTextures(m), 1);
  ASSERT_NE(r->texture, nullptr);
  EXPECT_EQ(ReadTexture(r->texture)[0], 0xFFFF0000u);
  EXPECT_EQ(missing->texture, nullptr);
  EXPECT_EQ(blue->texture, nullptr);  // a colour texture has no file to come back from

  // Reloading over a loaded texture gives the old one back: only the new one is held.
  IDirect3DTexture9* before = r->texture;
  before->AddRef();
  m->ReloadAllTextures(m);
  EXPECT_NE(r->texture, nullptr);
  EXPECT_EQ(before->Release(), 0u);
  // The device's final count in TearDown shows that nothing else is left behind.
}

}  // namespace
