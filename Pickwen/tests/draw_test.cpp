// Drawing the menu: which items each choice shows, where, with what; and the title-style
// menu on the real device against a reference picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Pickwen.h"
#include "layer_fixture.h"
#include "recording_sprite.h"

namespace {

using layertest::At;
using layertest::LayerDeviceTest;
using layertest::Near;
using layertest::RecordingSprite;

constexpr RECT kWhole{0, 0, 0, 0};

class MenuDrawing : public LayerDeviceTest {
 protected:
  MenuDrawing() {
    width_ = 160;
    height_ = 120;
  }
  void SetUp() override {
    LayerDeviceTest::SetUp();
    layers = CreateLayerManager(layertest::LoadTexture, sprite_);
    messages = CreateQLManager(layertest::LoadTexture, sprite_, dev_, window_);
    pw = CreatePWManager(layers, messages, sprite_, dev_);
    ASSERT_TRUE(layers && messages && pw);
  }
  void TearDown() override {
    if (pw) {
      pw->DeleteAllChoices(pw);
      DeletePWManager(pw);
      messages->DeleteAll(messages);
      DeleteQLManager(messages, window_);
      layers->DeleteAllGroups(layers);
      DeleteLayerManager(layers);
    }
    LayerDeviceTest::TearDown();
  }
  // A sprite of the group "PW" showing a w x h colour texture.
  LayerSprite* PwSprite(uint32_t id, D3DCOLOR color, int w, int h, RECT src = kWhole) {
    const std::string name = "c" + std::to_string(id);
    layers->CreateColorTexture(layers, "PW", name.c_str(), w, h, color, dev_);
    return layers->AddSprite(layers, "PW", name.c_str(), id, 0, 0, src, 0, 0, 0);
  }
  LayerManager* layers = nullptr;
  QLManager* messages = nullptr;
  PWManager* pw = nullptr;
};

TEST_F(MenuDrawing, ItemsShowByModeAtTheirPositions) {
  RecordingSprite rec;
  pw->sprite = &rec;
  LayerSprite* cursor = PwSprite(4, 0xFFFFFFFF, 8, 8, RECT{1, 2, 5, 6});
  LayerSprite* label = PwSprite(1, 0xFFFF0000, 8, 8);
  ASSERT_EQ(pw->AddChoiceWindow(pw, 7, 0, 0, 16, 16), 1);
  EXPECT_EQ(messages->windows->visible, 0) << "only the menu draws its windows";
  pw->AddChoiceFrame(pw, 9, WriteImage("f.png", 8, 8, std::vector<uint32_t>(64, 0xFF00FF00)).c_str(),
                     RECT{2, 3, 6, 7});
  pw->AddChoice(pw, 1, 100, 50, RECT{});
  pw->AddChoice(pw, 2, 100, 80, RECT{});
  for (int key : {1, 2}) {
    pw->AddChoiceItem(pw, key, 1, 1, 3, 4);  // cursor: only on the current choice
    pw->AddChoiceItem(pw, key, 2, 2, 3, 1);  // label: always
    pw->AddChoiceItem(pw, key, 3, 0, 4, 7);  // window: only while not current
  }
  pw->AddChoiceItem(pw, 2, 4, 2, 5, 9);      // frame: always, on the choice position
  pw->AddChoiceItem(pw, 2, 5, 2, 4, 300);    // window id 300 is not window 44 nor 7
  pw->SetItemPosition(pw, 1, 1, 90, -1);     // x only

  pw->DrawChoices(pw);
  EXPECT_EQ(rec.Sequence(), "") << "inactive: nothing at all";
  pw->SetActive(pw, 1);
  pw->HandleInput(pw, 6);  // choice 1 current
  pw->DrawChoices(pw);
  ASSERT_EQ(rec.Sequence(), "Begin Draw Draw Draw Draw Draw End");
  const auto& c = rec.calls;
  EXPECT_EQ(c[1].texture, cursor->texture);
  ASSERT_TRUE(c[1].hasSrc);  // a sprite's rectangle is always passed
  EXPECT_EQ(c[1].src.right, 5);
  EXPECT_EQ(c[1].at.x, 90.0f);
  EXPECT_EQ(c[1].at.y, 50.0f);
  EXPECT_EQ(c[2].texture, label->texture);
  EXPECT_TRUE(c[2].hasSrc);
  EXPECT_EQ(c[2].src.bottom, 0);  // passed as it is, even empty (unlike Lamintra's drawing)
  EXPECT_EQ(c[3].texture, label->texture);  // choice 2: label, window, frame
  EXPECT_EQ(c[3].at.y, 80.0f);
  EXPECT_EQ(c[4].texture, messages->windows->texture);
  EXPECT_FALSE(c[4].hasSrc);
  EXPECT_EQ(c[4].at.x, 100.0f);
  for (const auto& call : c)
    if (call.what == "Draw") {
      EXPECT_EQ(call.color, 0xFFFFFFFFu);
      EXPECT_EQ(call.rotation, 0.0f);
      EXPECT_FALSE(call.hasCenter);
    }
  EXPECT_EQ(c[5].what, "Draw");
  EXPECT_EQ(c[5].texture, messages->frames->texture);
  EXPECT_EQ(c[5].at.x, 98.0f);
  EXPECT_EQ(c[5].at.y, 77.0f);
  EXPECT_FALSE(rec.scaled);

  // The other libraries free the targets under the menu: those items are skipped.
  rec.calls.clear();
  messages->DeleteAll(messages);
  pw->DrawChoices(pw);
  EXPECT_EQ(rec.Sequence(), "Begin Draw Draw Draw End");
  rec.calls.clear();
  layers->DeleteGroup(layers, "PW");
  pw->DrawChoices(pw);
  EXPECT_EQ(rec.Sequence(), "Begin End");
  EXPECT_EQ(pw->SetItemText(pw, 2, 3, "gone"), 1);

  // Decided: not drawn until made active again. An empty ring draws an empty bracket.
  rec.calls.clear();
  pw->HandleInput(pw, 8);
  pw->DrawChoices(pw);
  EXPECT_EQ(rec.Sequence(), "");
  pw->DeleteAllChoices(pw);
  pw->SetActive(pw, 1);
  pw->DrawChoices(pw);
  EXPECT_EQ(rec.Sequence(), "Begin End");
  pw->sprite = sprite_;
}

// The title's menu: three labels, a cursor frame on the current choice, and a text window
// item printed through the menu.
TEST_F(MenuDrawing, TitleMenuMatchesTheReference) {
  std::vector<uint32_t> frame(40 * 20, 0x00000000);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x)
      if (x < 2 || y < 2 || x >= 38 || y >= 18) frame[size_t(y) * 40 + x] = 0xFFFFE040;
  const std::string cursorPath = WriteImage("cursor.png", 40, 20, frame);
  layers->LoadSprite(layers, "PW", 4, "current", cursorPath.c_str(), 0, 0, RECT{0, 0, 40, 20}, 0, 0, 0);
  PwSprite(1, 0xFFE04040, 32, 12, RECT{0, 0, 32, 12});
  PwSprite(2, 0xFF40E040, 32, 12, RECT{0, 0, 32, 12});
  PwSprite(3, 0xFF4040E0, 32, 12, RECT{0, 0, 24, 12});  // part of its texture
  const int ys[] = {20, 50, 80};
  for (int k = 1; k <= 3; ++k) {
    pw->AddChoice(pw, k, 30, ys[k - 1], RECT{});
    pw->AddChoiceItem(pw, k, 1, 1, 3, 4);
    pw->AddChoiceItem(pw, k, 2, 2, 3, k);
    pw->SetItemPosition(pw, k, 1, 26, ys[k - 1] - 4);
  }
  ASSERT_EQ(pw->AddChoiceWindow(pw, 5, 0, 0, 64, 24), 1);
  pw->AddChoiceItem(pw, 2, 3, 2, 4, 5);
  pw->SetItemPosition(pw, 2, 3, 80, 46);
  EXPECT_EQ(pw->SetItemText(pw, 2, 3, "設定"), 1);
  pw->SetActive(pw, 1);
  pw->HandleInput(pw, 6);
  pw->HandleInput(pw, 6);  // the second choice is current

  Frame([&] {
    layers->DrawLayers(layers);  // draws nothing of "PW": the group is hidden
    messages->DrawWindows(messages);  // nor the menu's own window
    pw->DrawChoices(pw);
  });
  const std::vector<uint32_t> px = ReadBack();
  auto at = [&](int x, int y) { return At(px, width_, x, y); };
  EXPECT_TRUE(Near(at(35, 25), 0xFFE04040));  // labels at the choices' positions
  EXPECT_TRUE(Near(at(35, 55), 0xFF40E040));
  EXPECT_TRUE(Near(at(35, 85), 0xFF4040E0));
  EXPECT_TRUE(Near(at(27, 47), 0xFFFFE040));  // the cursor frame round the second only
  EXPECT_TRUE(Near(at(27, 17), 0xFF000000));
  EXPECT_TRUE(Near(at(27, 77), 0xFF000000));
  EXPECT_TRUE(layertest::MatchesReference("Pickwen", "title-menu", width_, height_, px, dir_, 40, 30));
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
