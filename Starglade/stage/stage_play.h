// The pieces of a stage frame that work on plain values: the state machine and clocks, the
// control table, the throttle needle, the salvo's energy rule and the follow camera.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include "stage/stage_types.h"
#include "toolkit/camera.h"

// Steps 2 and 3 of UpdateStage: the game over (energy gone, state below 3, no hook: state 2
// and the game-over hook) and the clocks (state 3 counts to 4; otherwise the stage clock,
// which opens the mid-stage dialogue once it passes the time limit in state 0).
void StepStageStates(StageState* s, int energy, DWORD now, int timeLimit,
                     StageHookFunc gameOverHook);

// The commands of one frame, as bits.
enum : DWORD {
  kCmdBoost = 0x001,
  kCmdPitchUp = 0x002,
  kCmdPitchDown = 0x004,
  kCmdRollLeft = 0x008,
  kCmdRollRight = 0x010,
  kCmdYawRight = 0x020,
  kCmdYawLeft = 0x040,
  kCmdThrottle = 0x080,
  kCmdMissiles = 0x100,
  kCmdGun = 0x200,
};

struct StageControl {
  int key;        // virtual key, held when GetAsyncKeyState has its high bit
  DWORD joyBit;   // JoyFlags bit
  DWORD command;
};
extern const StageControl kStageControls[10];

// The commands held this frame: a key and its joystick bit act the same.
DWORD ReadStageCommands(DWORD joy);

// The throttle needle and the spin step for one frame (speed: after the throttle's addition).
void StepThrottleNeedle(HudState* hud, bool throttleHeld, float speed);

// The craft's energy after a missile salvo: 60 less, and never below 100.
int EnergyAfterSalvo(int energy);

// Places the follow camera behind trail1 (the craft's pose one update older than the newest)
// and sets the view and projection. Draws the two shake random numbers in order.
void PlaceFollowCamera(CCamera* camera, IDirect3DDevice9* device, float speed, float pitchRate,
                       float rollRate, float yawRate, const D3DXMATRIX* trail1);
