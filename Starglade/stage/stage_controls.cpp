// The stage's state machine and clocks, the control table and the small control rules.
#include <cstdlib>

#include "stage/stage_play.h"

// Advances the stage by one frame from values its caller passes in: failure, clearing and
// time-out, the command bits, the throttle needle, the energy left after a salvo and the camera
// behind the craft. The functions keep nothing between calls; lasting values live in the
// StageState and HudState they are given. StepStageStates tests failure before clearing, and its
// frameCount is shared with the closing overlay, which takes over at kStageClosing.
void StepStageStates(StageState* s, int energy, DWORD now, int timeLimit,
                     StageHookFunc gameOverHook) {
  // While an update hook is set, energy at zero does not fail the stage; the test passes again
  // once the hook is gone.
  if (energy <= 0 && s->state < kStageCleared && !s->updateHook) {
    s->state = kStageFailed;
    s->updateHook = gameOverHook;
  }
  if (s->state == kStageCleared) {
    s->frameCount += 1;
    // The count goes back to 0 because the closing overlay derives its angle and size from it.
    if (s->frameCount > 200) {
      s->frameCount = 0;
      s->state = kStageClosing;
    }
  } else {
    s->elapsedMs = now - s->startTime;
    // A negative timeLimit switches the time-out off.
    if (timeLimit >= 0 && s->elapsedMs > static_cast<DWORD>(timeLimit) &&
        s->state == kStagePlay && s->phase < kPhaseBoss)
      s->phase = kPhaseDialogue;
  }
}

const StageControl kStageControls[10] = {
    {VK_TAB, 0x100, kCmdBoost},     {VK_UP, 0x01, kCmdPitchUp},
    {VK_DOWN, 0x02, kCmdPitchDown}, {VK_LEFT, 0x04, kCmdRollLeft},
    {VK_RIGHT, 0x08, kCmdRollRight}, {'S', 0x800, kCmdYawRight},
    {'A', 0x400, kCmdYawLeft},      {'Z', 0x20, kCmdThrottle},
    {'C', 0x80, kCmdMissiles},      {VK_SPACE, 0x10, kCmdGun},
};

DWORD ReadStageCommands(DWORD joy) {
  DWORD commands = 0;
  for (const StageControl& c : kStageControls) {
    if ((GetAsyncKeyState(c.key) & 0x8000) || (joy & c.joyBit)) commands |= c.command;
  }
  return commands;
}

void StepThrottleNeedle(HudState* hud, bool throttleHeld, float speed) {
  if (throttleHeld) {
    hud->spinStep = -7.0f;
    hud->throttleNeedle = static_cast<int>(static_cast<float>(hud->throttleNeedle) - 2.0f * speed);
    // The needle trembles at its stop: rand() & 6 is 0, 2, 4 or 6, giving -135 to -129.
    if (hud->throttleNeedle <= -132) hud->throttleNeedle = (rand() & 6) - 135;
  } else {
    hud->spinStep = 3.0f;
    hud->throttleNeedle = static_cast<int>(static_cast<float>(hud->throttleNeedle) + speed / 20.0f);
    if (hud->throttleNeedle >= 0) hud->throttleNeedle = 0;
  }
}

int EnergyAfterSalvo(int energy) {
  energy -= 60;
  if (energy < 100) energy = 100;
  return energy;
}

void PlaceFollowCamera(CCamera* camera, IDirect3DDevice9* device, float speed, float pitchRate,
                       float rollRate, float yawRate, const D3DXMATRIX* trail1) {
  int n = static_cast<int>(speed * 10.0f);
  // n must not be 0, as it divides below. Speed 0.3 gives n = 3 and shakes of -0.1 to 0.1 degrees.
  if (n == 0) n = 2;
  if (n > 5) n = 5;
  camera->ResetMatrix();
  camera->Translate(0.0f, 2.5f, -7.0f);
  // The shakes are tenths of a degree: the division is in floating point.
  float s1 = static_cast<float>(rand() % n - n / 2) / 10.0f;
  float s2 = static_cast<float>(rand() % n - n / 2) / 10.0f;
  camera->RotateX(-2.0f * pitchRate + s1);
  camera->RotateZ(-2.0f * rollRate + s2);
  camera->RotateY(-2.0f * yawRate);
  D3DXMatrixMultiply(&camera->world, &camera->world, trail1);
  camera->ApplyView(device);
  camera->ApplyProjection(device);
}
