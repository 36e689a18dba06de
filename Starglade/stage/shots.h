// The straight-shot pool of the player's gun, the ZAKO2 fighters and the boss guns.
#pragma once

#include <windows.h>
#include <d3dx9.h>

struct EnemyNode;

constexpr int kShotSlots = 50;

class ShotPool {
 public:
  ShotPool();
  ~ShotPool() {}

  void Clear();
  void Fire(const D3DXMATRIX* muzzle, signed char kind);
  void Update();
  BOOL HitTestSphere(D3DXVECTOR3 centre, float radius);
  BOOL HitTestNode(EnemyNode* node);

  signed char count;
  signed char kind[kShotSlots];  // texture id of the shot's image
  signed char age[kShotSlots];
  D3DXMATRIX matrix[kShotSlots];
  BOOL active[kShotSlots];
  int cooldown;
};

extern ShotPool g_PlayerShots;
