// The title backdrop and the result scene's steps on the offscreen device, with the demo data
// of the run folder; the whole scenes run as a program in scene_run_test.cpp.
#include <gtest/gtest.h>
#include <unistd.h>
#include <windows.h>
#include <mmsystem.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <Lamintra.h>

#include "fixtures.h"
#include "shell/managers.h"
#include "shell/result_scene.h"
#include "shell/scene_flow.h"
#include "shell/title_scene.h"
#include "stage/effects.h"
#include "stage/stage_types.h"
#include "toolkit/sprite_queue.h"
#include "toolkit/texture_manager.h"

// The program's globals live in its entry; these tests have none of it.
InitAppSettings* g_AppSettings = nullptr;
SceneFunc g_CurrentScene = nullptr;
IDirect3DDevice9* g_RenderDevice = nullptr;
IDirectSound8* g_SoundDevice = nullptr;
IDirectSoundBuffer* g_PrimarySoundBuffer = nullptr;
IDirectSoundBuffer8* g_TitleMusic = nullptr;

namespace {

namespace fs = std::filesystem;
const int kVirtualClock = (setenv("STARGLADE_CLOCK", "virtual", 1), 0);

TEST(TitleSway, RunsUpToSixThenSwingsBetweenItsBounds) {
  g_SwayStepX = g_SwayStepY = 1.0f;
  ResetTitleSway();
  std::vector<float> seen;
  for (int i = 0; i < 200; ++i) {
    AnimateTitleLetters(nullptr);
    seen.push_back(g_SwayX);
    EXPECT_EQ(g_SwayX, g_SwayY);
  }
  const float start[] = {1, 2, 3, 4, 5, 6, 5.75f, 5.5f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(seen[i], start[i]) << i;
  float low = 0, high = 0;
  for (size_t i = 6; i < seen.size(); ++i) {
    low = std::min(low, seen[i]);
    high = std::max(high, seen[i]);
  }
  EXPECT_FLOAT_EQ(low, -5.25f);
  EXPECT_FLOAT_EQ(high, 5.75f);  // on the way down from 6; afterwards at most 5.25
  for (size_t i = 60; i < seen.size(); ++i) EXPECT_LE(seen[i], 5.25f);
}

TEST(ResultReward, ChosenByTheFinalScore) {
  const struct {
    int score, reward;
  } cases[] = {{0, 0}, {5199, 0}, {5200, 1}, {8499, 1}, {8500, 2}, {99999, 2}, {-5, 0}};
  for (auto c : cases) EXPECT_EQ(RewardForScore(c.score), c.reward) << c.score;
}

// Runs in the run folder with the generated demo data; each test leaves it as it found it.
class SceneDeviceTest : public tktest::DeviceTest {
 protected:
  void SetUp() override {
    tktest::DeviceTest::SetUp();
    old_ = fs::current_path();
    fs::current_path(STARGLADE_BINARY_DIR "/run");
    tktest::ClearBoxes();
  }
  void TearDown() override {
    if (g_ResultModels) ReleaseResultScene(g_ResultModels);
    g_ResultModels = nullptr;
    ReleaseTitleBackdrop();
    fs::current_path(old_);
    tktest::DeviceTest::TearDown();
  }
  fs::path old_;
};

TEST_F(SceneDeviceTest, ResultSceneLoadsTheRewardOfTheScoreAndStartsItsChainAtTheBeginning) {
  const char* files[] = {"aitem1.x", "fuku.x", "rei.x"};
  const int scores[] = {5199, 5200, 8500};
  for (int i = 0; i < 3; ++i) {
    CXMesh expected;
    ASSERT_TRUE(expected.Load(dev_, (std::string("DATA/xfile/") + files[i]).c_str()));
    g_StageState.score = scores[i];
    g_ResultStepCounter = 3;  // as a visit left with F leaves it
    ASSERT_TRUE(InitResultScene(dev_, &g_ResultModels, &g_ResultStep));
    EXPECT_EQ(g_ResultStepCounter, 0);
    EXPECT_EQ(g_ResultStep, ResultStep_Script);
    ASSERT_NE(g_StageMeshes[2].mesh, nullptr);
    EXPECT_EQ(g_StageMeshes[2].mesh->GetNumVertices(), expected.mesh->GetNumVertices()) << files[i];
    EXPECT_NEAR(g_ResultModels[0].world._42, 30.6f, 1e-4);
    EXPECT_NEAR(g_ResultModels[1].world._42, 30.0f, 1e-4);
    EXPECT_NE(g_TaskList, nullptr);
    ReleaseResultScene(g_ResultModels);
    g_ResultModels = nullptr;
    EXPECT_EQ(g_TaskList, nullptr);
    EXPECT_EQ(g_TextureManager.Count(), 0);
    EXPECT_EQ(g_StageMeshes[2].mesh, nullptr);
  }
  EXPECT_TRUE(tktest::Boxes().empty());
}

TEST_F(SceneDeviceTest, TheStepChainRunsInItsOrderAndWrapsAround) {
  g_ResultStepCounter = 0;
  ResultStepFunc step = nullptr;
  const ResultStepFunc order[] = {ResultStep_Drop,  ResultStep_Script, ResultStep_SpinIn,
                                  ResultStep_Pulse, ResultStep_Reward, ResultStep_Script,
                                  ResultStep_Drop};
  // No sound device: the slots are empty and the music and drop sounds are skipped.
  for (ResultStepFunc expected : order) {
    NextResultStep(&step);
    EXPECT_EQ(step, expected);
  }
}

// Each animation step until it hands on; the frame count and the models between.
int RunUntilNext(ResultStepFunc f, IDirect3DDevice9* dev, int limit,
                 const std::function<void(int)>& each = nullptr) {
  for (int frame = 1; frame <= limit; ++frame) {
    dev->BeginScene();
    int r = f(dev, g_ResultModels);
    dev->EndScene();
    if (each) each(frame);
    if (r == kResultNext) return frame;
    EXPECT_EQ(r, kResultStay);
    Sleep(17);
  }
  return -1;
}

TEST_F(SceneDeviceTest, TheAnimationsTakeTheirFramesBetweenTheStops) {
  g_StageState.score = 9000;
  ASSERT_TRUE(InitResultScene(dev_, &g_ResultModels, &g_ResultStep));
  CObject3D* m = g_ResultModels;

  // The drop: "z2" starts lower and lands first; "f" is still above the ground.
  int drop = RunUntilNext(ResultStep_Drop, dev_, 200);
  EXPECT_GE(drop, 75);
  EXPECT_LE(drop, 76);
  EXPECT_EQ(m[1].world._42, 0.0f);
  EXPECT_GT(m[0].world._42, 0.0f);
  EXPECT_LT(m[0].world._42, 1.0f);

  // The spin-in: at its top height after 6 frames, shrunk away after 16, done in 24.
  g_SwayStepX = 0.0f;
  g_SwayStepY = 1.0f;
  int spin = RunUntilNext(ResultStep_SpinIn, dev_, 100, [&](int frame) {
    if (frame == 5) EXPECT_FLOAT_EQ(m[1].world._42, 2.5f);
    if (frame == 6) EXPECT_FLOAT_EQ(m[1].world._42, 3.0f);
    if (frame == 16) EXPECT_EQ(g_SwayStepY, 0.0f);
  });
  EXPECT_EQ(spin, 24);
  EXPECT_EQ(m[1].world._41, 0.0f);
  EXPECT_EQ(g_SwayStepX, 1.0f);

  // Twelve pulses, each change at least 25 ms apart, then "f" stands at size 1.8.
  g_ScenePhase = 0;
  int pulses = 0;
  int pulse = RunUntilNext(ResultStep_Pulse, dev_, 2000, [&](int) {
    pulses = std::max(pulses, int(g_ResultPulseCount));
  });
  EXPECT_GT(pulse, 12 * 8);
  EXPECT_EQ(pulses, 11);  // the twelfth ends the step and the count starts again
  EXPECT_EQ(g_ResultPulseCount, 0);
  EXPECT_NEAR(m[0].world._11, 1.8f, 1e-6);
  EXPECT_NEAR(m[0].world._22, 1.8f, 1e-6);
  EXPECT_EQ(g_SwayStepX, 0.0f);

  // The reward grows, slides right, passes x 3 on its 9th frame and sinks to the ground on
  // its 20th.
  int reward = RunUntilNext(ResultStep_Reward, dev_, 100, [&](int frame) {
    if (frame == 8) EXPECT_FLOAT_EQ(m[2].world._42, 2.8f);
    if (frame == 9) EXPECT_FLOAT_EQ(m[2].world._42, 2.55f);
    if (frame == 16) EXPECT_NEAR(m[2].world._11, 2.0f, 1e-6);
  });
  EXPECT_EQ(reward, 20);
  EXPECT_TRUE(tktest::Boxes().empty());
}

TEST_F(SceneDeviceTest, TheResultSceneDrawsItsModelsAndGlow) {
  g_StageState.score = 0;
  ASSERT_TRUE(InitResultScene(dev_, &g_ResultModels, &g_ResultStep));
  for (int i = 0; i < 2; ++i) g_ResultModels[i].world._42 = 0.0f;  // as the drop leaves them
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  dev_->BeginScene();
  DrawResultScene(dev_, g_ResultModels);
  dev_->EndScene();
  EXPECT_EQ(g_SpriteItems.size(), 1u);  // the glow
  std::vector<uint32_t> px = ReadBack();
  size_t lit = 0;
  for (uint32_t p : px) lit += (p & 0xFFFFFF) != 0;
  EXPECT_GT(lit, px.size() / 20);
}

TEST_F(SceneDeviceTest, AMissingGlowImageIsToldOnceAndQueuesNothing) {
  fs::path tmp = dir_.path();
  fs::create_directories(tmp / "DATA");
  fs::create_directory_symlink(fs::current_path() / "DATA/xfile", tmp / "DATA/xfile");
  fs::current_path(tmp);
  g_StageState.score = 0;
  ASSERT_TRUE(InitResultScene(dev_, &g_ResultModels, &g_ResultStep));
  dev_->BeginScene();
  for (int i = 0; i < 30; ++i) DrawResultScene(dev_, g_ResultModels);
  dev_->EndScene();
  EXPECT_TRUE(g_SpriteItems.empty());
  int glowBoxes = 0;
  for (const std::string& b : tktest::Boxes()) glowBoxes += b.find("hikari") != std::string::npos;
  EXPECT_EQ(glowBoxes, 1);
}

// The name on a title screen of its own size, with the title's own letters, sway and layer
// manager over the demo letter images.
class TitleLettersTest : public SceneDeviceTest {
 protected:
  TitleLettersTest() {
    width_ = 640;
    height_ = 480;
  }
  void SetUp() override {
    SceneDeviceTest::SetUp();
    g_RenderDevice = dev_;
    context_.device = dev_;
    context_.present = PresentParameters();
    ASSERT_EQ(D3DXCreateSprite(dev_, &context_.sprite), D3D_OK);
    layers_ = CreateLayerManager(LoadTextureCallback, context_.sprite);
    ASSERT_NE(layers_, nullptr);
    ASSERT_EQ(TitleEnter(layers_, nullptr, nullptr, &context_), kSceneGoOn);
  }
  void TearDown() override {
    if (layers_) {
      layers_->DeleteAllGroups(layers_);
      DeleteLayerManager(layers_);
    }
    if (g_TitleMusic) g_TitleMusic->Release();
    g_TitleMusic = nullptr;
    if (context_.sprite) context_.sprite->Release();
    g_RenderDevice = nullptr;
    SceneDeviceTest::TearDown();
  }
  // The pixels that one letter sprite alone covers on a grey screen.
  std::vector<bool> Covered(uint32_t sprite) {
    for (uint32_t id = 10; id <= 16; ++id)
      layers_->SetSpriteVisible(layers_, "Title", id, id == sprite);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGrey, 1.0f, 0);
    dev_->BeginScene();
    layers_->DrawLayers(layers_);
    dev_->EndScene();
    std::vector<bool> covered;
    for (uint32_t p : ReadBack()) covered.push_back(!tktest::Near(p, kGrey, 6));
    return covered;
  }

  static constexpr uint32_t kGrey = 0xFF808080;
  D3DContext context_{};
  LayerManager* layers_ = nullptr;
};

// Sprite 15 is the A again, turned the other way, right after "GL": where the two meet, the A
// would cover the foot of the L and the name would read "STARGIADE". Through the first rise
// to 6 and the swing between -5.25 and 5.25 the two letters never share a pixel.
TEST_F(TitleLettersTest, TheSecondANeverCoversTheGLBeforeItAtAnySwayPhase) {
  float lowest = 0, highest = 0;
  for (int step = 1; step <= 100; ++step) {
    AnimateTitleLetters(layers_);
    if (std::fabs(g_SwayX) < 5.25f && step % 10 != 0) continue;
    lowest = std::min(lowest, g_SwayX);
    highest = std::max(highest, g_SwayX);
    std::vector<bool> gl = Covered(14), a = Covered(15);
    size_t glPixels = 0, aPixels = 0, shared = 0;
    for (size_t i = 0; i < gl.size(); ++i) {
      glPixels += gl[i];
      aPixels += a[i];
      shared += gl[i] && a[i];
    }
    EXPECT_GT(glPixels, 3000u) << "step " << step;
    EXPECT_GT(aPixels, 3000u) << "step " << step;
    EXPECT_EQ(shared, 0u) << "sway " << g_SwayX << ", " << g_SwayY << " (step " << step << ")";
  }
  EXPECT_EQ(lowest, -5.25f);
  EXPECT_EQ(highest, 6.0f);
}

TEST_F(SceneDeviceTest, TheBackdropScattersItsCloudsInFrontOfTheCamera) {
  ASSERT_EQ(InitTitleBackdrop(dev_), 1);
  EXPECT_EQ(fs::current_path(), fs::path(STARGLADE_BINARY_DIR "/run"));
  ASSERT_NE(g_TaskList, nullptr);
  int count = 0;
  for (TaskNode* t = g_TaskList->head->next; t != g_TaskList->tail; t = t->next) {
    ++count;
    const D3DXMATRIX& w = static_cast<CEffectObject*>(t->data)->transform.world;
    EXPECT_GE(w._41, -320);
    EXPECT_LE(w._41, 319);
    EXPECT_GE(w._42, -25);
    EXPECT_LE(w._42, 24);
    EXPECT_GE(w._43, 100);
    EXPECT_LE(w._43, 199);
    EXPECT_EQ(t->ownsData, 1);
  }
  EXPECT_EQ(count, 10);
  EXPECT_NE(g_StageMeshes[0].mesh, nullptr);
  EXPECT_NEAR(g_Camera.eye.z, -5.0f, 1e-6);
}

TEST_F(SceneDeviceTest, ACloudFadesWithDistanceAndComesBackAheadAfterPassingTheCamera) {
  ASSERT_EQ(InitTitleBackdrop(dev_), 1);
  CEffectObject cloud;
  cloud.transform.ResetMatrix();
  TaskNode node = {};
  node.data = &cloud;
  // distance from the eye -> alpha of the queued sprite (-1: not drawn).
  const struct {
    float z;
    int alpha;
  } cases[] = {{500, 255}, {975, 255}, {2000, 203}, {4000, 101}, {4990, 50}, {5010, -1}};
  for (auto c : cases) {
    cloud.transform.ResetMatrix();
    cloud.transform.Translate(0, 0, c.z - 5.0f);  // the eye is at z -5
    g_SpriteQueue.Clear();
    EXPECT_EQ(TitleCloud_Step(&node), 1);
    if (c.alpha < 0) {
      EXPECT_TRUE(g_SpriteItems.empty()) << c.z;
      continue;
    }
    ASSERT_EQ(g_SpriteItems.size(), 1u) << c.z;
    EXPECT_NEAR(int(g_SpriteItems[0].colour >> 24), c.alpha, 1) << c.z;
    EXPECT_EQ(g_SpriteItems[0].colour & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(g_SpriteItems[0].texture, g_TextureManager.GetTexture(0));
  }
  // Passed the camera: back ahead, between x 330 and 529, y -25 and 24, z 400 and 549.
  for (int i = 0; i < 50; ++i) {
    cloud.transform.ResetMatrix();
    cloud.transform.Translate(0, 0, -3.0f);
    TitleCloud_Step(&node);
    const D3DXMATRIX& w = cloud.transform.world;
    EXPECT_GE(w._41, 330);
    EXPECT_LE(w._41, 529);
    EXPECT_GE(w._42, -25);
    EXPECT_LE(w._42, 24);
    EXPECT_GE(w._43, 400);
    EXPECT_LE(w._43, 549);
  }
}

TEST_F(SceneDeviceTest, AMissingBackdropMeshIsToldAndLeavesNothingBehind) {
  fs::path tmp = dir_.path();
  fs::create_directories(tmp / "DATA/xfile");
  fs::create_directories(tmp / "DATA/bitmap");
  for (const char* f : {"m3.x", "s.x"})
    fs::copy_file(fs::current_path() / "DATA/xfile" / f, tmp / "DATA/xfile" / f);
  fs::current_path(tmp);
  EXPECT_EQ(InitTitleBackdrop(dev_), 0);
  EXPECT_EQ(fs::current_path(), tmp);  // back where it started
  EXPECT_EQ(g_TaskList, nullptr);
  std::vector<std::string> boxes = tktest::Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "NOTO FOUND|XFILE:puro.x");
  ReleaseTitleBackdrop();
  ReleaseTitleBackdrop();
  EXPECT_EQ(g_StageMeshes[0].mesh, nullptr);
}

}  // namespace
