// The third stage's boss: the airship. One model tree hangs still at (0, 600, -500); nine of
// its named parts (body, four jets, four guns) are enemy nodes of kinds 4 and 6 to 13 whose
// extra is the BigFlyRecord. The guns shoot from their shot pools, the jets launch energy
// balls; the fly-by death runs as the stage's hooks and reaches the record through
// StageState::currentBoss.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include "stage/energy_ball.h"
#include "stage/shots.h"
#include "toolkit/tree_data.h"

class CPlayerCraft;
struct EnemyNode;

constexpr int kBigFlyPartCount = 11;
constexpr int kBigFlyJetCount = 4;
constexpr int kBigFlyGunCount = 4;
constexpr int kBigFlyHPCount = 10;  // kinds 4 to 13

// Part indexes in the order of the part table (kind = index + 4).
enum : int {
  kBigFlyBody = 0,
  kBigFlyEnvelope = 1,  // not a target
  kBigFlyFirstJet = 2,
  kBigFlyFirstGun = 6,
  kBigFlyPropeller = 10,  // not a target
};

struct BigFlyRecord {
  BigFlyRecord();
  ~BigFlyRecord() {}

  TreeData* model;  // owned; released by ReleaseBigFly
  TreeNode* parts[kBigFlyPartCount];
  ShotPool guns[kBigFlyGunCount];
  D3DXMATRIX gunRestMatrices[kBigFlyGunCount];  // each gun's local matrix at creation
  EnergyBall balls[kBigFlyJetCount];
  int partHP[kBigFlyHPCount];
  int totalHP;
  float rotorAngle;
  CXMesh* rotorMesh;  // the stage's "kp.x"; not owned
  int frameCounter;
  D3DXVECTOR3 ringDirections[4];
  CPlayerCraft* craft;  // taken over by the death sequence
  int detached;         // 1 once the death has ended: the remaining part nodes vanish
  int savedBoost;
};

extern const char* const kBigFlyPartNames[kBigFlyPartCount];

// 1 once a death sequence's fly-by has brought the craft to the camera; the airship's
// creation clears it, so each fight's death flies the craft in anew.
extern int g_FlybyLatch;

// Loads "Big_Fly_Yakisoba.mdf" from the working directory, poses the airship and adds its
// nine part nodes to the enemy list. Returns 0 and registers nothing when the file is
// missing or lacks one of the eleven named nodes (one stderr line): such an airship would be
// bound to the wrong nodes.
int CreateBigFly(BigFlyRecord* record, IDirect3DDevice9* device, CXMesh* rotorMesh);
void ReleaseBigFly(BigFlyRecord* record);

void BigFlyBody_Update(EnemyNode* node, CPlayerCraft* craft);
void BigFlyJet_Update(EnemyNode* node, CPlayerCraft* craft);
void BigFlyGun_Update(EnemyNode* node, CPlayerCraft* craft);
void BigFlyBody_Draw(EnemyNode* node, IDirect3DDevice9* device);
void BigFlyJet_Draw(EnemyNode* node, IDirect3DDevice9* device);

void SpawnJetSmoke(D3DXVECTOR3 position, int frame);
void QueueJetRings(D3DXVECTOR3 jet, D3DXVECTOR3 body);

void BigFlyDeathEvent_Update(IDirect3DDevice9* device);
void BigFlyDeathEvent_Draw(IDirect3DDevice9* device);
