// The stage's program-wide values and resource slots.
#include "stage/hud.h"
#include "stage/stage_types.h"

// Holds the values and resources that stage loading, updating and drawing share; InitStage fills
// the resource pointers and ReleaseStage sets them back to null.
StageState g_StageState;
int g_StageIndex = 0;
int g_CarriedScore = 0;
int g_StageTimeLimit = 185000;

CXMesh g_StageMeshes[kStageMeshCount];
IDirectSoundBuffer8* g_SoundSlots[kSoundSlotCount];
StreamData* g_StageMusic = nullptr;
ID3DXSprite* g_StageSprite = nullptr;
ID3DXFont* g_StageFont = nullptr;

HudState g_HudState;
BubbleGauge g_EnergyGauge;
BubbleGauge g_BoostGauge;
