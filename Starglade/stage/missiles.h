// The player's eight homing missiles and the lock-on. Targets are enemy nodes; the enemy list
// calls ForgetTarget before it frees a node, so no entry ever points at a removed node.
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
  // Drops every lock entry and missile target that points at node (a missile left without a
  // target ends at its next homing step).
  void ForgetTarget(const EnemyNode* node);

  EnemyNode* targets[kMissileSlots];
  MissileSlot slots[kMissileSlots];
  BYTE inFlight;
  signed char lockCount;
  BYTE firstReset;
};

extern HomingMissiles g_PlayerMissiles;
