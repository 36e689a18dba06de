// Stage sounds on a real DirectSound device (SDL's dummy audio driver): the gun's hit sound,
// and a fighter's own copy that goes on playing its death sound after its record is freed.
#include <fixtures.h>

#include <math.h>

#include <Tonewell.h>

#include "play_fixtures.h"

using namespace playtest;

extern IDirectSound8* g_SoundDevice;

namespace {

// One second of a 440 Hz tone, 22050 Hz mono 16-bit PCM.
std::vector<uint8_t> Tone() {
  const uint32_t rate = 22050, samples = rate;
  std::vector<uint8_t> w;
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w.push_back(uint8_t(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { w.push_back(uint8_t(v)); w.push_back(uint8_t(v >> 8)); };
  w.insert(w.end(), {'R', 'I', 'F', 'F'});
  u32(36 + samples * 2);
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  u32(samples * 2);
  for (uint32_t i = 0; i < samples; ++i)
    u16(uint16_t(int16_t(8000 * sinf(6.2831853f * 440.0f * i / rate))));
  return w;
}

bool Playing(IDirectSoundBuffer8* b) {
  DWORD status = 0;
  return SUCCEEDED(b->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

class PlaySoundTest : public tktest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    world_.SetUp();
    ASSERT_TRUE(InitDS(&g_SoundDevice, window_, &primary_));
    std::string wav = dir_.Write("tone.wav", Tone());
    for (int slot : {int(kSoundGunHit), int(kSoundBuhii)})
      ASSERT_TRUE(LoadWaveFile(wav.c_str(), g_SoundDevice, &g_SoundSlots[slot]));
  }
  void TearDown() override {
    ReleaseStage();  // the enemy list, the task list, the kept copies and the sound slots
    world_.TearDown();
    FinDS(g_SoundDevice, primary_);
    g_SoundDevice = nullptr;
    DeviceTest::TearDown();
  }
  WorldParts world_;
  IDirectSoundBuffer* primary_ = nullptr;
};

TEST_F(PlaySoundTest, GunHitPlaysTheHitSlot) {
  EnemyNode* n = AddNode(9, 0, 0, 0, 1000, 3.0f);
  D3DXMATRIX m = At(0, 0, -6.5f);
  g_PlayerShots.Fire(&m, 14);
  g_PlayerShots.Update();
  EXPECT_FALSE(Playing(g_SoundSlots[kSoundGunHit]));
  UpdateEnemies();
  EXPECT_EQ(n->hp, 900);
  EXPECT_TRUE(Playing(g_SoundSlots[kSoundGunHit]));
}

TEST_F(PlaySoundTest, FighterDeathSoundOutlivesItsRecord) {
  g_Player.world = At(0, 0, -5000);
  SpawnEnemy(kEnemyZako2, 0, 0, 0, 1, 0);
  IDirectSoundBuffer8* copy = static_cast<Zako2Record*>(Nodes()[0]->extra)->sound;
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, g_SoundSlots[kSoundBuhii]);  // its own copy
  ULONG refs = copy->AddRef();                 // the test's own hold, to look after the death
  Nodes()[0]->hp = -1;
  UpdateEnemies();
  ASSERT_TRUE(Nodes().empty());
  EXPECT_TRUE(Playing(copy));
  // The stage still holds the copy (it is released with the stage, not with the record).
  EXPECT_EQ(copy->AddRef(), refs + 1);
  copy->Release();
  copy->Release();
}

}  // namespace
