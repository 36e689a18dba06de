// The stage's state machine and clocks, the control table and the small control rules.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "plat.h"
#include "stage/stage_play.h"

namespace {

void GameOverHook(IDirect3DDevice9*) {}
void CutScene(IDirect3DDevice9*) {}

StageState Fresh(DWORD start) {
  StageState s;
  memset(&s, 0, sizeof s);
  s.startTime = start;
  return s;
}

TEST(StageStates, GameOverOnlyWithoutHookAndBeforeTheClear) {
  struct Case {
    int state;
    int energy;
    StageHookFunc hook;
    int expectState;
    StageHookFunc expectHook;
  } cases[] = {
      {kStagePlay, 0, nullptr, kStageFailed, GameOverHook},
      {kStageBossFight, -40, nullptr, kStageFailed, GameOverHook},
      {kStagePlay, 1, nullptr, kStagePlay, nullptr},
      // A cut-scene runs: the game over waits for its end.
      {kStagePlay, 0, CutScene, kStagePlay, CutScene},
      // Never once the boss is beaten.
      {kStageCleared, 0, nullptr, kStageCleared, nullptr},
      {kStageClosing, 0, nullptr, kStageClosing, nullptr},
  };
  for (const Case& c : cases) {
    StageState s = Fresh(1000);
    s.state = c.state;
    s.updateHook = c.hook;
    StepStageStates(&s, c.energy, 1000, 185000, GameOverHook);
    EXPECT_EQ(s.state, c.expectState) << c.state << " " << c.energy;
    EXPECT_EQ(s.updateHook, c.expectHook) << c.state << " " << c.energy;
  }
}

TEST(StageStates, ClearedLasts201UpdatesThenClosingFromZero) {
  StageState s = Fresh(0);
  s.state = kStageCleared;
  s.elapsedMs = 1234;
  int updates = 0;
  while (s.state == kStageCleared && updates < 1000) {
    StepStageStates(&s, 1000, 999999, 185000, GameOverHook);
    ++updates;
  }
  EXPECT_EQ(updates, 201);
  EXPECT_EQ(s.state, kStageClosing);
  EXPECT_EQ(s.frameCount, 0);
  // The stage clock stood still in state 3, and runs again in state 4.
  EXPECT_EQ(s.elapsedMs, 1234u);
  StepStageStates(&s, 1000, 5000, 185000, GameOverHook);
  EXPECT_EQ(s.elapsedMs, 5000u);
}

TEST(StageStates, DialogueOpensAfterTheLimitOnlyInPlay) {
  const DWORD start = 0xFFFFF000u;  // the clock wraps during the stage
  struct Case {
    int state;
    BYTE phase;
    DWORD elapsed;
    BYTE expectPhase;
  } cases[] = {
      {kStagePlay, kPhaseFlight, 185000, kPhaseFlight},  // "exceeds": not at the limit itself
      {kStagePlay, kPhaseFlight, 185001, kPhaseDialogue},
      {kStagePlay, kPhaseDialogue, 300000, kPhaseDialogue},
      {kStagePlay, kPhaseBoss, 300000, kPhaseBoss},
      {kStageFailed, kPhaseFlight, 300000, kPhaseFlight},
      {kStageBossFight, kPhaseFlight, 300000, kPhaseFlight},
  };
  for (const Case& c : cases) {
    StageState s = Fresh(start);
    s.state = c.state;
    s.phase = c.phase;
    s.updateHook = CutScene;  // keeps the game over out of the way
    StepStageStates(&s, 0, start + c.elapsed, 185000, GameOverHook);
    EXPECT_EQ(s.elapsedMs, c.elapsed);
    EXPECT_EQ(s.phase, c.expectPhase) << c.state << " " << int(c.phase) << " " << c.elapsed;
  }
}

TEST(StageControls, EveryKeyAndItsJoystickBitGiveTheSameCommand) {
  struct Row {
    int key;
    DWORD joy;
    DWORD command;
  } rows[] = {
      {VK_TAB, 0x100, kCmdBoost},       {VK_UP, 0x01, kCmdPitchUp},
      {VK_DOWN, 0x02, kCmdPitchDown},   {VK_LEFT, 0x04, kCmdRollLeft},
      {VK_RIGHT, 0x08, kCmdRollRight},  {'S', 0x800, kCmdYawRight},
      {'A', 0x400, kCmdYawLeft},        {'Z', 0x20, kCmdThrottle},
      {'C', 0x80, kCmdMissiles},        {VK_SPACE, 0x10, kCmdGun},
  };
  EXPECT_EQ(ReadStageCommands(0), 0u);
  DWORD all = 0;
  for (const Row& r : rows) {
    EXPECT_EQ(ReadStageCommands(r.joy), r.command) << r.key;
    plat::JournalKey(static_cast<uint8_t>(r.key), true);
    EXPECT_EQ(ReadStageCommands(0), r.command) << r.key;
    EXPECT_EQ(ReadStageCommands(r.joy), r.command) << r.key;
    plat::JournalKey(static_cast<uint8_t>(r.key), false);
    EXPECT_EQ(ReadStageCommands(0), 0u) << r.key;
    all |= r.joy;
  }
  // Opposite commands held together both come through.
  EXPECT_EQ(ReadStageCommands(all), 0x3FFu);
  // Keys that are not controls do nothing.
  plat::JournalKey('X', true);
  plat::JournalKey(VK_RETURN, true);
  EXPECT_EQ(ReadStageCommands(0x40 | 0x200), 0u);
  plat::JournalKey('X', false);
  plat::JournalKey(VK_RETURN, false);
}

TEST(StageControls, ThrottleNeedleStaysBetweenItsStops) {
  HudState hud{};
  srand(3);
  std::set<int> stops;
  for (int i = 0; i < 200; ++i) {
    StepThrottleNeedle(&hud, true, 2.3f);
    EXPECT_FLOAT_EQ(hud.spinStep, -7.0f);
    EXPECT_LE(hud.throttleNeedle, 0);
    if (i > 100) {
      EXPECT_GE(hud.throttleNeedle, -135);
      EXPECT_LE(hud.throttleNeedle, -129);
      stops.insert(hud.throttleNeedle);
    }
  }
  // It trembles among the four stop values.
  for (int v : stops) EXPECT_TRUE(v == -135 || v == -133 || v == -131 || v == -129) << v;
  EXPECT_GT(stops.size(), 1u);
  // Let go: it comes back up (speed / 20 per frame, truncated) and never passes 0.
  for (int i = 0; i < 2000; ++i) {
    StepThrottleNeedle(&hud, false, 2.3f);
    EXPECT_FLOAT_EQ(hud.spinStep, 3.0f);
    EXPECT_LE(hud.throttleNeedle, 0);
  }
}

TEST(StageControls, SalvoNeverTakesEnergyBelow100) {
  struct Case {
    int before, after;
  } cases[] = {{1000, 940}, {161, 101}, {160, 100}, {130, 100}, {80, 100}, {0, 100}};
  for (const Case& c : cases) EXPECT_EQ(EnergyAfterSalvo(c.before), c.after) << c.before;
}

}  // namespace
