// The stage's shared status record, its hook protocol and the stage-wide values and resources
// that every piece of stage play reaches by fixed number.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <dsound.h>

#include <Tonewell.h>

#include "toolkit/xmesh.h"

// A cut-scene step: run once per frame by UpdateStage (updateHook) or DrawStage (drawHook).
// It chains by storing its successor into its hook and ends by storing NULL.
typedef void (*StageHookFunc)(IDirect3DDevice9* device);

// state values.
enum : int {
  kStagePlay = 0,
  kStageBossFight = 1,
  kStageFailed = 2,
  kStageCleared = 3,
  kStageClosing = 4,
};

// phase values.
enum : BYTE {
  kPhaseFlight = 0,
  kPhaseDialogue = 1,
  kPhaseBoss = 2,
};

// The one stage status record. Cleared to zero and filled by InitStage.
struct StageState {
  int frameCount;        // frames in state 3, then frames of the closing or failure overlay
  BYTE phase;            // course: 0 free flight, 1 mid-stage dialogue, 2 boss
  int state;             // 0 play, 1 boss fight, 2 failed, 3 cleared, 4 closing
  DWORD elapsedMs;       // milliseconds since startTime (not refreshed in state 3)
  DWORD startTime;       // timeGetTime at load
  int shownScore;        // what the HUD shows; climbs by 1 per HUD frame up to score
  int score;
  float cutAngle;        // cut-scene camera angle, degrees
  float cutValue;        // scratch value of the second boss's intro
  int shakeRange;        // cut-scene shake: (rand() % shakeRange - shakeOffset) / 1000 degrees
  int shakeOffset;
  D3DVIEWPORT9 fullViewport;       // 0, 0, 640 x 480
  D3DVIEWPORT9 letterboxViewport;  // 0, 50, 640 x 380
  StageHookFunc updateHook;
  StageHookFunc drawHook;
  void* currentBoss;     // the boss record of this stage once it is loaded
};

extern StageState g_StageState;

// Values that outlive a stage.
extern int g_StageIndex;      // 0, 1 or 2: the stage being played
extern int g_CarriedScore;    // the score the next stage starts with
extern int g_StageTimeLimit;  // milliseconds from the load to the mid-stage dialogue

// Fixed resource numbering of a loaded stage.
constexpr int kStageMeshCount = 8;
constexpr int kStageTextureCount = 72;
constexpr int kSoundSlotCount = 20;
constexpr int kStageSoundCount = 16;

enum StageMeshSlot : int {
  kMeshZako1 = 0,
  kMeshCraft = 1,
  kMeshZako2 = 2,
  kMeshZako1Arm = 3,
  kMeshPropeller = 4,
  kMeshMissile = 5,
  kMeshBalloon = 6,
  kMeshBalloonProp = 7,
};

enum StageSoundSlot : int {
  kSoundBom = 0,
  kSoundGun2 = 1,
  kSoundExplodes = 2,
  kSoundExplode2 = 3,
  kSoundGunHit = 4,
  kSoundKaifuku = 5,
  kSoundMissileFire = 6,
  kSoundShake = 7,
  kSoundZ1Bom = 8,
  kSoundZ1Charge = 9,
  kSoundPingPong = 10,
  kSoundJet = 11,
  kSoundLaser = 12,
  kSoundGun = 13,
  kSoundBuhii = 14,
  kSoundGatu = 15,
};

// File names in id / slot order (stage_resources.cpp).
extern const char* const kStageMeshFiles[kStageMeshCount];
extern const char* const kStageTextureFiles[kStageTextureCount];
extern const char* const kStageSoundFiles[kStageSoundCount];
constexpr int kGunTextureId = 14;  // stored 64 x 64 with the colour key 0xFFFF00FF

extern CXMesh g_StageMeshes[kStageMeshCount];
extern IDirectSoundBuffer8* g_SoundSlots[kSoundSlotCount];
extern StreamData* g_StageMusic;
extern ID3DXSprite* g_StageSprite;
extern ID3DXFont* g_StageFont;

// Lifecycle (stage_lifecycle.cpp).
int InitStage(IDirect3DDevice9* device);
void ReleaseStage();
int CreateStageFont(IDirect3DDevice9* device, ID3DXFont** out, int height, int bold,
                    BYTE italic, const char* face);
// The stage's own sprite and font, told of a device reset (their lost and reset
// notifications); nothing while no stage is loaded.
class CDeviceResource;
CDeviceResource* StageDeviceResource();

// Hands a sound copy made from a stage slot (CreateDuplicateBuffer) to the stage, which
// releases it with the stage's sounds. Objects that die earlier leave their copy here, so a
// copy still playing is not cut off.
void KeepStageSoundCopy(IDirectSoundBuffer8* copy);
// True between InitStage and ReleaseStage.
bool StageIsLoaded();

// The boss of the stage (stage_boss.cpp).
void LoadStageBoss(IDirect3DDevice9* device);
void ReleaseStageBosses();

// Frame update and controls (stage_update.cpp, stage_controls.cpp).
void UpdateStage(IDirect3DDevice9* device);

// Drawing (stage_draw.cpp).
void DrawStage(IDirect3DDevice9* device);
void DrawCaptureOverlay(IDirect3DDevice9* device);

// HUD values that live for the whole program (zero at start).
struct HudState {
  DWORD hudFrame;
  float waveScroll;
  int swingNeedle;
  float swingStep;
  int throttleNeedle;
  int spinNeedle;
  float spinStep;
};
extern HudState g_HudState;
