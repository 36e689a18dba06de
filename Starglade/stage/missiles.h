// The player's eight homing missiles and the lock-on (first draft of the declarations; the
// missiles implement them).
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <dsound.h>

#include "toolkit/xmesh.h"

struct EnemyNode;

constexpr int kMissileSlots = 8;

class MissileSlot {
 public:
  MissileSlot() {}  // sets no values

  IDirectSoundBuffer8* sound;  // own copy of stage sound slot 0, made by the stage load
  EnemyNode* target;
  BOOL active;
  D3DXMATRIX world;
  D3DXVECTOR3 trail[20];
  D3DXVECTOR3 velocity;
  int age;
};

class HomingMissiles {
 public:
  HomingMissiles();
  ~HomingMissiles() {}

  void Reset();
  void CollectTargets(EnemyNode* first);
  void Launch(const D3DXMATRIX* craft, EnemyNode* target, int slot, float speed);
  void Update();
  void DrawMissiles(IDirect3DDevice9* device, CXMesh* mesh);
  void DrawLockMarkers(ID3DXSprite* sprite);

  EnemyNode* targets[kMissileSlots];
  MissileSlot slots[kMissileSlots];
  BYTE inFlight;
  signed char lockCount;
  BYTE firstReset;
};

extern HomingMissiles g_PlayerMissiles;
