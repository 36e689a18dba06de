// One stage frame: timers and states, the follow camera, the cut-scene hook, the world's
// update and, when no cut-scene runs, the player's controls.
#include <mmsystem.h>

#include "core/joystick.h"
#include "stage/craft.h"
#include "stage/cutscenes.h"
#include "stage/enemy.h"
#include "stage/hud.h"
#include "stage/missiles.h"
#include "stage/shots.h"
#include "stage/stage_play.h"
#include "stage/stage_types.h"
#include "toolkit/toolkit.h"

namespace {

// Runs one stage frame in a fixed order: states and clocks, follow camera or boss loading, the
// cut-scene hook, view setup, the world's updates, then controls. StageState steers it: phase
// picks the camera or boss branch, and updateHook decides whether the player has control. Since
// ApplyControls comes after g_Player.Update, a key reaches the craft's update one frame later.
void PlaySlot(int slot, DWORD flags) {
  if (g_SoundSlots[slot]) g_SoundSlots[slot]->Play(0, 0, flags);
}

void StopSlot(int slot) {
  if (g_SoundSlots[slot]) g_SoundSlots[slot]->Stop();
}

void ApplyControls() {
  DWORD joy = g_JoyInput.GetJoyState();
  DWORD cmd = ReadStageCommands(joy);
  CPlayerCraft& p = g_Player;

  if ((cmd & kCmdBoost) && p.boostGauge > 0) {
    p.boosting = 1;
    p.AddSpeed(2.3f);
    // Called every frame while boost is held; Play on a buffer already looping does not restart
    // it.
    PlaySlot(kSoundJet, DSBPLAY_LOOPING);
  } else {
    p.boosting = 0;
    StopSlot(kSoundJet);
  }
  if (cmd & kCmdPitchUp) p.AddPitch(0.3f);
  if (cmd & kCmdPitchDown) p.AddPitch(-0.3f);
  if (cmd & kCmdRollLeft) p.AddRoll(0.3f);
  if (cmd & kCmdRollRight) p.AddRoll(-0.3f);
  if (cmd & kCmdYawRight) p.AddYaw(0.3f);
  if (cmd & kCmdYawLeft) p.AddYaw(-0.3f);

  bool throttle = (cmd & kCmdThrottle) != 0;
  if (throttle) p.AddSpeed(0.03f);
  StepThrottleNeedle(&g_HudState, throttle, p.speed);

  // A new salvo waits until no missile is in flight; a single lock is enough to launch all
  // kMissileSlots.
  if ((cmd & kCmdMissiles) && g_PlayerMissiles.inFlight == 0 && g_PlayerMissiles.lockCount > 0) {
    for (int i = 0; i < kMissileSlots; ++i)
      g_PlayerMissiles.Launch(&p.world, g_PlayerMissiles.targets[i], i, p.speed);
    p.energy = EnergyAfterSalvo(p.energy);
    PlaySlot(kSoundMissileFire, 0);
  }

  if (cmd & kCmdGun) {
    g_PlayerShots.Fire(&p.world, 14);
    PlaySlot(kSoundGun2, 0);
  } else {
    StopSlot(kSoundGun2);
  }
}

}  // namespace

void UpdateStage(IDirect3DDevice9* device) {
  StageState& s = g_StageState;
  g_SpriteQueue.Clear();

  // Energy is as the last frame left it. A game-over hook stored here already runs in this frame.
  StepStageStates(&s, g_Player.energy, timeGetTime(), g_StageTimeLimit, GameOverEvent_Update);

  device->SetViewport(&s.fullViewport);

  if (s.phase == kPhaseFlight || s.phase == kPhaseDialogue) {
    PlaceFollowCamera(&g_Camera, device, g_Player.speed, g_Player.pitchRate, g_Player.rollRate,
                      g_Player.yawRate, &g_Player.trail[1]);
  } else if (s.phase == kPhaseBoss) {
    if (!s.currentBoss) {
      LoadStageBoss(device);
      g_PlayerMissiles.Reset();
    }
  }

  if (s.updateHook) {
    if (s.state != kStageFailed) {
      device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
      device->SetViewport(&s.letterboxViewport);
    }
    s.updateHook(device);
  }

  // Comes after the hook, so that a camera the hook has moved counts for this frame.
  BuildViewFrustum(&g_ViewFrustum, 60.0f, g_Camera.aspect, 34000.0f, 0.05f, &g_Camera.world);
  g_SpriteQueue.SetCamera(&g_Camera.world);

  g_Player.Update();
  g_PlayerMissiles.Update();
  g_PlayerShots.Update();
  if (g_EnemyList) g_EnemyList->UpdateAll(g_EnemyList, &g_Player, &s.score);
  if (g_TaskList) g_TaskList->RunTasks(g_TaskList);
  // The search starts behind the head node, once the enemies have been updated.
  g_PlayerMissiles.CollectTargets(g_EnemyList && g_EnemyList->head ? g_EnemyList->head->next
                                                                    : nullptr);

  // Read again after the hook ran: if it stored NULL, control returns in this same frame.
  if (!s.updateHook) ApplyControls();

  g_SpriteQueue.Sort();
  TickCountdown();
}
