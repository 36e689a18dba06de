// The craft's flight model under the controls, its boost, floor, streaks and the hit shake.
#include "play_fixtures.h"

using namespace playtest;

namespace {

class CraftTest : public World {};

// The third row of the matrix is the craft's forward axis, so 0 degrees is along +Z and 90 along
// +X.
float Heading(const CPlayerCraft& c) { return atan2f(c.world._31, c.world._33) / kDegToRad; }

TEST_F(CraftTest, ResetValuesAndTheFirstUpdateSpeed) {
  CPlayerCraft& c = g_Player;
  c.energy = 3;
  c.world = At(5, 5, 5);
  c.Reset();
  EXPECT_EQ(c.energy, 1000);
  EXPECT_EQ(c.boostGauge, 1000);
  EXPECT_FLOAT_EQ(c.speed, 0.03f);
  EXPECT_FLOAT_EQ(c.radius, 2.0f);
  for (const D3DXMATRIX& m : c.trail) EXPECT_EQ(memcmp(&m, &c.world, sizeof m), 0);
  c.Update();
  // The speed rises from 0.03 to 0.6 before the craft moves, so the first step already covers 0.6.
  // trail[0] holds the new pose and trail[1] the one before it.
  EXPECT_FLOAT_EQ(c.speed, 0.6f);
  EXPECT_FLOAT_EQ(c.world._43, 0.6f);
  EXPECT_FLOAT_EQ(c.trail[0]._43, 0.6f);
  EXPECT_FLOAT_EQ(c.trail[1]._43, 0.0f);
}

TEST_F(CraftTest, ControlsClampAndDecay) {
  CPlayerCraft& c = g_Player;
  for (int i = 0; i < 10; ++i) {
    c.AddYaw(0.3f);
    c.AddRoll(-0.3f);
    c.AddPitch(0.3f);
  }
  // Ten presses of 0.3 ask for 3.0, but yaw and roll stop at 1.2 and pitch at 0.9.
  EXPECT_FLOAT_EQ(c.yawRate, 1.2f);
  EXPECT_FLOAT_EQ(c.rollRate, -1.2f);
  EXPECT_FLOAT_EQ(c.pitchRate, 0.9f);
  int steps = 0;
  while (c.yawRate != 0.0f && steps < 50) {
    c.Update();
    ++steps;
  }
  // The rate falls by 0.1 an update, so 1.2 takes 12.
  EXPECT_EQ(steps, 12);
  EXPECT_EQ(c.rollRate, 0.0f);  // no overshoot past 0
  c.AddSpeed(5.0f);
  EXPECT_FLOAT_EQ(c.speed, 2.3f);
  steps = 0;
  while (c.speed > 0.6f && steps < 500) {
    c.Update();
    ++steps;
  }
  // Drag takes 0.01 an update: from 2.3 down to 0.6 is 1.7, or 170 updates, give or take one for
  // float rounding.
  EXPECT_NEAR(steps, 170, 1);
}

TEST_F(CraftTest, HeldYawKeyTurnsByOnePointOneDegreesPerStep) {
  CPlayerCraft& c = g_Player;
  for (int i = 0; i < 20; ++i) {
    c.Update();
    c.AddYaw(0.3f);
  }
  float before = Heading(c);
  c.Update();
  c.AddYaw(0.3f);
  // The held key keeps the rate at its limit of 1.2, and Update takes off 0.1 before it turns the
  // craft.
  EXPECT_NEAR(Heading(c) - before, 1.1f, 1e-3f);
}

TEST_F(CraftTest, BoostDrainsTheGaugeAndShowsBurners) {
  CPlayerCraft& c = g_Player;
  c.boostGauge = 3;
  for (int i = 0; i < 5; ++i) {
    g_SpriteItems.clear();
    // A gauge of 3 gives three boosted updates, then two without boost.
    c.boosting = c.boostGauge > 0;
    c.Update();
    if (c.boosting) {
      c.AddSpeed(2.3f);
      int burners = 0;
      for (const SpriteItem& s : g_SpriteItems) burners += s.mode == kSpriteQuadAdditive;
      EXPECT_EQ(burners, 4);
    }
  }
  EXPECT_EQ(c.boostGauge, 0);
  EXPECT_FLOAT_EQ(c.speed, 2.28f);  // 2.3 after the boost, then two steps of drag
}

TEST_F(CraftTest, FloorStopsTheDive) {
  CPlayerCraft& c = g_Player;
  D3DXMatrixRotationX(&c.world, 80.0f * kDegToRad);  // nose down
  c.world._42 = -2990.0f;
  c.speed = 2.3f;
  for (int i = 0; i < 20; ++i) c.Update();
  EXPECT_FLOAT_EQ(c.world._42, -3000.0f);
  // At 80 degrees down about a sixth of the speed still points forward, some 0.4 a step, which
  // passes 5 within the 20 steps.
  EXPECT_GT(c.world._43, 5.0f);  // it slides on at that height
}

TEST_F(CraftTest, StreaksOnlyAboveSpeed1Point4) {
  CPlayerCraft& c = g_Player;
  for (float speed : {1.3f, 2.3f}) {
    SCOPED_TRACE(speed);
    c.Reset();
    int shown = 0;
    for (int i = 0; i < 200; ++i) {
      g_SpriteItems.clear();
      c.speed = speed + 0.01f;  // the drag takes 0.01 before the streaks look
      c.Update();
      shown += static_cast<int>(g_SpriteItems.size());
    }
    if (speed <= 1.4f)
      EXPECT_EQ(shown, 0);
    else
      EXPECT_GT(shown, 0);
  }
}

TEST_F(CraftTest, HitShakesForTwentyStepsAndRestarts) {
  CPlayerCraft& c = g_Player;
  c.hitTimer = 1;
  std::vector<int> rollKicks;
  int steps = 0;
  while (c.hitTimer != 0 && steps < 100) {
    // Zeroed before each update, so any roll left afterwards is a kick from that update, filed
    // under the timer value it started with.
    c.rollRate = 0.0f;
    int timer = c.hitTimer;
    c.Update();
    ++steps;
    if (c.rollRate != 0.0f) rollKicks.push_back(timer);
  }
  EXPECT_EQ(steps, 20);
  EXPECT_EQ(rollKicks, (std::vector<int>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20}));
  // At energy 0 the shake never ends: the timer cycles through 0.
  c.energy = 0;
  // The timer runs through 21 values, 0 to 20, so 63 updates pass 0 three times.
  int zeros = 0;
  for (int i = 0; i < 63; ++i) {
    c.Update();
    zeros += c.hitTimer == 0;
  }
  EXPECT_EQ(zeros, 3);
}

}  // namespace
