// Effects started through the scene's task list: sparks, explosions, heal glows, clouds,
// growing sprites, water columns and drifting explosions. A step draws nothing itself: it
// queues sprites on g_SpriteQueue and returns 1 to stay, 0 to end.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include "toolkit/task_list.h"
#include "toolkit/xmesh.h"

class CPlayerCraft;

// A transform object that adds nothing: the placement part of effect records and a scratch
// transform of the weapons.
class CMeshObject : public CObject3D {
 public:
  CMeshObject() {}
};

// An effect record that begins with its transform.
struct CEffectObject {
  CEffectObject() {}
  CMeshObject transform;
};

enum : BYTE {
  kEffectSpark = 1,
  kEffectExplosion = 2,
  kEffectHeal = 3,
  kEffectCloud = 4,
  kEffectSprite = 5,
  kEffectWaterColumn = 6,
  kEffectDriftExplosion = 7,
};

constexpr int kSparkTrail = 15;

struct SparkEffect {
  SparkEffect() {}
  D3DXVECTOR3 trail[kSparkTrail];  // entry 0 the newest
  D3DXVECTOR3 velocity;
  CPlayerCraft* target;  // the craft a homing spark flies to and heals
  D3DXVECTOR3 position;
  unsigned int counter;
  BYTE colour;  // 0 red, 1 green, 2 magenta, 3 yellow, 4 white
  int homing;
};

struct ExplosionEffect : CEffectObject {
  int additive;
  unsigned int counter;
  float column;
  float row;
  float scale;
};

struct HealEffect {
  HealEffect() {}
  BYTE count;
  CPlayerCraft* target;
  D3DXVECTOR3 offset;
};

struct CloudEffect : CEffectObject {
  BYTE value;
  BYTE value2;
};

struct SpriteEffect {
  SpriteEffect() {}
  float rect[4];  // left, top, right, bottom in texels
  IDirect3DTexture9* texture;
  CMeshObject object;
  float startScale;
  float endScale;
  BYTE lifetime;
  BYTE counter;
  BYTE colour;  // 0 red, 1 green, 2 magenta, 3 yellow, 4 blue, 5 white
  int mode;     // 1 additive
  int billboard;
};

struct WaterColumnEffect {
  WaterColumnEffect() {}
  float width;
  float height;
  float growth;
  int counter;
  D3DXVECTOR3 position;
  D3DXVECTOR3 axis;
  IDirect3DTexture9* texture;
  int mode;
};

struct DriftExplosionEffect {
  DriftExplosionEffect() {}
  CMeshObject transform;
  D3DXVECTOR3 velocity;
  unsigned int counter;
  float column;
  float row;
  float startScale;
  float growth;
};

// kind 1 spark, 2 explosion, 3 heal, 4 cloud, 5 sprite, 6 water column, 7 drift explosion.
// ownsData 1: the task list frees the record (malloc'd, see NewTaskRecord) when the effect
// ends. A kind outside 1..7, or no current task list, starts nothing (an owned record is
// freed at once, with one stderr line for a bad kind).
void SpawnEffect(BYTE kind, int ownsData, void* record);

void InitSparkEffect(SparkEffect* e, int homing, unsigned int startCounter, BYTE colour,
                     CPlayerCraft* target, const D3DXVECTOR3* position);
void InitExplosionEffect(ExplosionEffect* e, int additive, float scale,
                         const D3DXVECTOR3* position);
void InitCloudEffect(CloudEffect* e, BYTE value, const D3DXVECTOR3* position);
void InitSpriteEffect(SpriteEffect* e, const float* rect, float angle, int axis, int mode,
                      int billboard, IDirect3DTexture9* texture, BYTE lifetime, BYTE colour,
                      float endScale, float startScale, const D3DXVECTOR3* position);
void InitWaterColumnEffect(WaterColumnEffect* e, int mode, int counter, float width,
                           float height, float growth, IDirect3DTexture9* texture,
                           D3DXVECTOR3 axis, D3DXVECTOR3 position);
void InitDriftExplosionEffect(DriftExplosionEffect* e, float startScale, float growth,
                              D3DXVECTOR3 velocity, D3DXVECTOR3 position);

int SparkEffect_Step(TaskNode* node);
int ExplosionEffect_Step(TaskNode* node);
int HealEffect_Step(TaskNode* node);
int CloudEffect_Step(TaskNode* node);
int SpriteEffect_Step(TaskNode* node);
int WaterColumnEffect_Step(TaskNode* node);
int DriftExplosionEffect_Step(TaskNode* node);

// One-call forms of the common effects: allocate, set up, spawn owned.
void StartExplosion(int additive, float scale, const D3DXVECTOR3& position);
void StartSpark(int homing, unsigned int startCounter, BYTE colour, CPlayerCraft* target,
                const D3DXVECTOR3& position);
void StartSpriteEffect(const float* rect, float angle, int axis, int mode, int billboard,
                       int textureId, BYTE lifetime, BYTE colour, float endScale,
                       float startScale, const D3DXVECTOR3& position);
