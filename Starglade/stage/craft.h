// The player's aircraft: flight model, life, boost, hit shake and the visual extras.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include "toolkit/xmesh.h"

// Declares the player's aircraft as a CObject3D with public state, so other stage code works on it
// directly through g_Player: the game-over cut-scene turns its world matrix and reads hitTimer,
// and the heal effect raises energy.
constexpr int kCraftTrail = 30;

class CPlayerCraft : public CObject3D {
 public:
  CPlayerCraft();
  virtual ~CPlayerCraft();

  void Draw(IDirect3DDevice9* device) override;

  void Reset();
  void AddYaw(float degrees);
  void AddRoll(float degrees);
  void AddPitch(float degrees);
  void AddSpeed(float amount);
  void Update();
  void UpdateHitSparks();
  void DrawWingTrails(IDirect3DDevice9* device);
  void DrawPropeller(IDirect3DDevice9* device, CXMesh* propeller);
  D3DXVECTOR3* GetPosition(D3DXVECTOR3* out);

  D3DXMATRIX trail[kCraftTrail];  // newest first
  D3DXMATRIX propellerWorld;
  signed char hitTimer;
  float speed;
  float pitchRate;
  float rollRate;
  float yawRate;
  float radius;
  float propellerAngle;
  // HealEffect_Step adds 1 at a time and caps the result at 1000.
  int energy;
  int boostGauge;
  BOOL boosting;
  BYTE streakAge[10];
  D3DXVECTOR3 streakPos[10];
  BYTE sparkAge[5];
  D3DXVECTOR3 sparkPos[5];
  D3DXVECTOR3 sparkVel[5];
};

extern CPlayerCraft g_Player;
