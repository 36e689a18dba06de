// The demo adventure scripts run from start to end headless through the real layer,
// message and selection libraries and the real music stream, as the adventure scene drives
// them: a player who presses Enter whenever the script waits. SCRIPTER_DEMO_SHOTS=folder
// keeps a picture of each message shown.
#include <unistd.h>

#include <cstdlib>

#include "Lamintra.h"
#include "Pickwen.h"
#include "Quillet.h"
#include "Scripter.h"
#include "Tonewell.h"
#include "layer_fixture.h"

namespace scripttest {
namespace {

class DemoAdventure : public layertest::LayerDeviceTest,
                      public ::testing::WithParamInterface<const char*> {
 protected:
  DemoAdventure() {
    width_ = 640;
    height_ = 480;
  }
  void SetUp() override {
    LayerDeviceTest::SetUp();
    ASSERT_EQ(0, chdir(STARGLADE_BINARY_DIR "/run"));  // scripts name their files from here
    ASSERT_EQ(1, InitDS(&ds_, window_, &primary_));
    layers_ = CreateLayerManager(layertest::LoadTexture, sprite_);
    messages_ = CreateQLManager(layertest::LoadTexture, sprite_, dev_, window_);
    choices_ = CreatePWManager(layers_, messages_, sprite_, dev_);
    ASSERT_TRUE(layers_ && messages_ && choices_);
    layers_->SetDevice(layers_, dev_);
    s_ = CreateScripter(layers_, messages_, choices_, ds_);
    ASSERT_NE(nullptr, s_);
    s_->SetScreenSize(s_, width_, height_);
  }
  void TearDown() override {
    DeleteScripter(s_);
    DeletePWManager(choices_);
    messages_->DeleteAll(messages_);
    DeleteQLManager(messages_, window_);
    layers_->DeleteAllGroups(layers_);
    DeleteLayerManager(layers_);
    FinDS(ds_, primary_);
    LayerDeviceTest::TearDown();
  }

  LayerManager* layers_ = nullptr;
  QLManager* messages_ = nullptr;
  PWManager* choices_ = nullptr;
  Scripter* s_ = nullptr;
  IDirectSound8* ds_ = nullptr;
  IDirectSoundBuffer* primary_ = nullptr;
};

TEST_P(DemoAdventure, RunsFromStartToEnd) {
  const std::string script = std::string("DATA/script/") + GetParam();
  ASSERT_EQ(1, s_->OpenScript(s_, script.c_str()));
  s_->SetScriptState(s_, 3);
  const char* shots = getenv("SCRIPTER_DEMO_SHOTS");
  int result = -1, frame = 0, waits = 0, lit = 0, waitedFor = 0;
  for (; frame < 20000 && result != 4; ++frame) {
    Frame([&] { result = s_->UpdateScript(s_); });
    const bool waiting = result == 0 || (result & 0x0F) == 2;
    if (waiting && waitedFor == 0) {
      // The first frame of each wait: what the player reads.
      ++waits;
      std::vector<uint32_t> px = ReadBack();
      size_t bright = 0;
      for (uint32_t p : px) bright += (p & 0xFFFFFF) != 0;
      if (bright > px.size() / 50) ++lit;
      if (shots)
        testsupport::WriteArgbPng(std::string(shots) + "/" + GetParam() + "-" + std::to_string(waits) + ".png",
                            width_, height_, px);
    }
    waitedFor = waiting ? waitedFor + 1 : 0;
    if (waitedFor == 12) {  // the player presses Enter
      s_->SetScriptState(s_, 3);
      waitedFor = 0;
    }
    dev_->Present(nullptr, nullptr, nullptr, nullptr);
  }
  EXPECT_EQ(4, result) << "not finished after " << frame << " frames";
  EXPECT_GT(waits, 2);
  EXPECT_GT(lit, waits / 2) << "most waits show a picture";
  EXPECT_EQ(0, s_->depth);
  for (const std::string& b : Boxes()) ADD_FAILURE() << b;
}

using ScriptLayers = DemoAdventure;

// The shell deletes an interpreter whose stage ended during its dialogue; the next scene draws
// every visible group, so the groups its scripts made must go with it, and the game's stay.
TEST_F(ScriptLayers, DeletingTheInterpreterTakesAwayTheGroupsItsScriptsMade) {
  layers_->AddGroup(layers_, 10, "Title");
  layers_->AddGroup(layers_, 30, "back");  // the game's, first of the name
  const std::string script = dir_ + "/dialogue.txt";
  FILE* f = fopen(script.c_str(), "w");
  ASSERT_NE(nullptr, f);
  fputs("lycrl[40,\"face\"]|\n"
        "lycrs[\"face\",1,\"mina\",\"DATA/bitmap/ADV/face_mina.png\",96,378,0,0,0,0,0,0,0]|\n"
        "lycrl[41,\"gone\"]|\n"
        "lydel[\"gone\"]|\n"
        "lycrl[42,\"back\"]@\n"
        "end[]\n",
        f);
  fclose(f);
  ASSERT_EQ(1, s_->OpenScript(s_, script.c_str()));
  s_->SetScriptState(s_, 3);
  int result = 3;
  for (int i = 0; i < 10 && (result & 0x0F) != 2; ++i) Frame([&] { result = s_->UpdateScript(s_); });
  ASSERT_EQ(2, result & 0x0F);
  std::vector<uint32_t> px = ReadBack();
  auto lit = [&](const std::vector<uint32_t>& p) {
    size_t n = 0;
    for (int y = 378; y < 420; ++y)
      for (int x = 96; x < 140; ++x) n += (p[size_t(y) * width_ + x] & 0xFFFFFF) != 0;
    return n;
  };
  ASSERT_GT(lit(px), 100u) << "the face is shown while the dialogue runs";
  ASSERT_EQ(5, layers_->GetGroupCount(layers_));  // Title, back, face, back and the menus' PW

  DeleteScripter(s_);
  s_ = nullptr;
  // The script's "back" is not the one a delete by name would reach: it is hidden instead.
  std::vector<std::string> names;
  for (LayerGroup* g = layers_->groups; g; g = g->next)
    names.push_back(std::string(g->name) + (g->visible ? "" : " (hidden)"));
  EXPECT_EQ(names, (std::vector<std::string>{"Title", "back", "back (hidden)", "PW (hidden)"}));
  Frame([&] { layers_->DrawLayers(layers_); });
  EXPECT_EQ(0u, lit(ReadBack())) << "the face is gone from the next scene";
  for (const std::string& b : Boxes()) ADD_FAILURE() << b;
}

INSTANTIATE_TEST_SUITE_P(Scripts, DemoAdventure,
                         ::testing::Values("adv01.txt", "adv02.txt", "adv04.txt", "mid01.txt",
                                           "reward3.txt"),
                         [](const auto& info) {
                           std::string n = info.param;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
}  // namespace scripttest
