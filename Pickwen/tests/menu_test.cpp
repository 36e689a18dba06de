// The menu's record, its ring and cursor codes, the decided key, lookups on the first match,
// and targets that the other libraries free under it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Pickwen.h"
#include "layer_fixture.h"

namespace {

int NoLoad(IDirect3DTexture9** slot, const char*) {
  *slot = nullptr;
  return 0;
}

class Menu : public ::testing::Test {
 protected:
  void SetUp() override {
    layers = CreateLayerManager(NoLoad, nullptr);
    ASSERT_NE(layers, nullptr);
    pw = CreatePWManager(layers, nullptr, nullptr, nullptr);
    ASSERT_NE(pw, nullptr);
  }
  void TearDown() override {
    DeletePWManager(pw);
    EXPECT_EQ(layers->GetTextureCount(layers, "PW"), -1) << "the group goes with the menu";
    layers->DeleteAllGroups(layers);
    DeleteLayerManager(layers);
  }
  void ThreeChoices() {
    pw->AddChoice(pw, 10, 420, 290, RECT{});
    pw->AddChoice(pw, 20, 420, 356, RECT{});
    pw->AddChoice(pw, 30, 440, 412, RECT{});
  }
  LayerManager* layers = nullptr;
  PWManager* pw = nullptr;
};

TEST_F(Menu, CreationAddsTheHiddenGroupLast) {
  ASSERT_NE(pw->group, nullptr);
  EXPECT_STREQ(pw->group->name, "PW");
  EXPECT_EQ(pw->group->priority, 0xFFFFFFFFu);
  EXPECT_EQ(pw->group->visible, 0);
  EXPECT_EQ(layers->GetGroupCount(layers), 1);
  EXPECT_EQ(pw->active, 0);
  EXPECT_EQ(pw->cursor, -1);
  EXPECT_EQ(pw->result, -1);
  EXPECT_EQ(pw->choiceCount, 0);
  EXPECT_EQ(pw->ring, nullptr);
  EXPECT_EQ(pw->layers, layers);
  layers->AddGroup(layers, 10, "Title");
  EXPECT_EQ(layers->groups->next, pw->group) << "priority 0xFFFFFFFF stays at the back of the list";
}

TEST_F(Menu, CursorCodesWalkTheRingBothWays) {
  ThreeChoices();
  ASSERT_EQ(pw->choiceCount, 3);
  EXPECT_EQ(pw->ring->prev->key, 30);
  struct Step {
    int code, cursor, currentKey;
  };
  const std::vector<std::vector<Step>> runs = {
      {{6, 1, 10}, {6, 2, 20}, {6, 3, 30}, {6, 1, 10}, {7, 3, 30}},
      {{7, 3, 30}, {7, 2, 20}, {7, 1, 10}, {7, 3, 30}, {6, 1, 10}},
      {{5, -1, 0}, {9, -1, 0}, {8, -1, 0}},  // other codes, and a decide before any move
  };
  for (const auto& run : runs) {
    pw->cursor = -1;
    pw->current = nullptr;
    for (const Step& s : run) {
      pw->HandleInput(pw, s.code);
      EXPECT_EQ(pw->cursor, s.cursor) << "code " << s.code;
      if (s.currentKey) {
        ASSERT_NE(pw->current, nullptr);
        EXPECT_EQ(pw->current->key, s.currentKey) << "code " << s.code;
      }
    }
  }
  EXPECT_EQ(pw->TakeResult(pw), -1);
}

TEST_F(Menu, DecideReportsTheKeyOnceAndSwitchesTheMenuOff) {
  ThreeChoices();
  pw->SetActive(pw, 1);
  pw->HandleInput(pw, 6);
  pw->HandleInput(pw, 6);
  pw->HandleInput(pw, 8);
  EXPECT_EQ(pw->active, 0);
  EXPECT_EQ(pw->cursor, -1);
  EXPECT_EQ(pw->current->key, 20) << "the decided choice stays current";
  EXPECT_EQ(pw->TakeResult(pw), 20);
  EXPECT_EQ(pw->TakeResult(pw), -1);
  pw->HandleInput(pw, 8);  // decided: nothing more until the cursor moves
  EXPECT_EQ(pw->TakeResult(pw), -1);
  pw->SetActive(pw, 1);
  pw->HandleInput(pw, 7);  // starts again from the last
  EXPECT_EQ(pw->cursor, 3);
  EXPECT_EQ(pw->current->key, 30);
}

TEST_F(Menu, AnEmptyRingIgnoresEveryCode) {
  for (int round = 0; round < 2; ++round) {
    for (int code : {6, 7, 8, 6, 8, 7, 7, 8}) pw->HandleInput(pw, code);
    EXPECT_EQ(pw->cursor, -1);
    EXPECT_EQ(pw->current, nullptr);
    EXPECT_EQ(pw->TakeResult(pw), -1);
    // Then a menu that had choices and was emptied.
    ThreeChoices();
    pw->HandleInput(pw, 6);
    pw->DeleteAllChoices(pw);
    EXPECT_EQ(pw->ring, nullptr);
    EXPECT_EQ(pw->choiceCount, 0);
  }
}

TEST_F(Menu, ItemsFindTheFirstChoiceAndTheirTargets) {
  RECT whole{0, 0, 0, 0};
  layers->CreateColorTexture(layers, "PW", "t", 4, 4, 0xFFFFFFFF, nullptr);
  LayerSprite* four = layers->AddSprite(layers, "PW", "t", 4, 0, 0, whole, 0, 0, 0);
  LayerSprite* five = layers->AddSprite(layers, "PW", "t", 5, 0, 0, whole, 0, 0, 0);
  pw->AddChoice(pw, 1, 0, 0, RECT{});
  pw->AddChoice(pw, 1, 50, 50, RECT{});  // the same key again
  Choice *a = pw->ring, *b = a->next;

  EXPECT_EQ(pw->AddChoiceItem(pw, 1, 1, 1, 3, 4), 1);
  EXPECT_EQ(pw->AddChoiceItem(pw, 1, 2, 2, 3, 99), 1);  // no sprite 99: no target
  EXPECT_EQ(pw->AddChoiceItem(pw, 2, 1, 1, 3, 4), 0) << "no choice 2";
  ASSERT_NE(a->items, nullptr);
  EXPECT_EQ(b->items, nullptr);
  EXPECT_EQ(a->items->target, four);
  EXPECT_EQ(a->items->xOverride, -1);
  EXPECT_EQ(a->items->next->target, nullptr);

  EXPECT_EQ(pw->SetItemSprite(pw, 1, 2, 5), 1);
  EXPECT_EQ(a->items->next->target, five);
  EXPECT_EQ(pw->SetItemSprite(pw, 1, 2, 77), 1);  // none: unchanged
  EXPECT_EQ(a->items->next->target, five);
  EXPECT_EQ(pw->SetItemSprite(pw, 1, 9, 5), 0);
  EXPECT_EQ(pw->SetItemText(pw, 1, 1, "text"), -1) << "a sprite item has no text";
  EXPECT_EQ(pw->SetItemText(pw, 3, 1, "text"), 0);
  EXPECT_EQ(pw->SetItemMode(pw, 1, 2, 0, 4), 1);
  EXPECT_EQ(a->items->next->mode, 0);
  EXPECT_EQ(a->items->next->kind, 4);
  EXPECT_EQ(a->items->next->target, five) << "the target stays";
  EXPECT_EQ(pw->SetItemSprite(pw, 1, 2, 4), -1);
  EXPECT_EQ(pw->SetItemMode(pw, 1, 9, 0, 4), 0);

  // The position walk passes a choice of the key that lacks the item.
  pw->AddChoiceItem(pw, 1, 7, 2, 3, 4);  // goes to the first choice too
  ChoiceItem* seven = a->items->next->next;
  ASSERT_NE(seven, nullptr);
  pw->SetItemPosition(pw, 1, 7, 395, 267);
  EXPECT_EQ(seven->xOverride, 395);
  EXPECT_EQ(seven->yOverride, 267);
  pw->SetItemPosition(pw, 1, 42, 1, 1);  // no such item anywhere: nothing
}

TEST_F(Menu, TargetsFreedByTheOtherLibrariesAreNeverUsed) {
  RECT whole{0, 0, 0, 0};
  layers->CreateColorTexture(layers, "PW", "t", 4, 4, 0xFFFFFFFF, nullptr);
  layers->AddSprite(layers, "PW", "t", 4, 0, 0, whole, 0, 0, 0);
  ThreeChoices();
  pw->AddChoiceItem(pw, 10, 1, 2, 3, 4);
  // A script deletes the group "PW" under the menu.
  layers->DeleteGroup(layers, "PW");
  EXPECT_EQ(pw->SetItemSprite(pw, 10, 1, 4), 1);
  pw->AddChoiceItem(pw, 10, 2, 2, 3, 4);
  EXPECT_EQ(pw->ring->items->next->target, nullptr);
  pw->SetActive(pw, 1);
  pw->DrawChoices(pw);  // no sprite: nothing drawn, nothing touched
  // A new group of the name is the menu's group from then on.
  layers->AddGroup(layers, 0xFFFFFFFFu, "PW");
  EXPECT_EQ(layers->GetTextureCount(layers, "PW"), 0);
  pw->AddChoiceItem(pw, 20, 1, 2, 3, 4);
  EXPECT_EQ(pw->ring->next->items->target, nullptr);
}

}  // namespace
