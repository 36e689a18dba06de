// Enemy nodes and the one enemy list of a stage (first draft of the declarations; the enemy
// manager and the enemy kinds implement them).
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <dsound.h>

#include "stage/shots.h"
#include "toolkit/xmesh.h"

class CPlayerCraft;
struct EnemyNode;

typedef BYTE EnemyKind;
enum : BYTE {
  kEnemyZako1 = 0,
  kEnemyZako2 = 1,
  kEnemyZako3 = 2,
  kEnemyFlyingBase = 3,
  kEnemyBossPart = 4,  // this and above: boss parts
};

typedef void (*EnemyUpdateFn)(EnemyNode* node, CPlayerCraft* player);
typedef void (*EnemyDrawFn)(EnemyNode* node, IDirect3DDevice9* device);
typedef void (*EnemyDeathFn)(EnemyNode* node, CPlayerCraft* player);

struct EnemyNode {
  EnemyNode() {}  // constructs the members only; creators zero-fill the node first

  D3DXVECTOR3 screen;  // pixels x, y and the depth in front of the camera
  CXMesh* model;       // borrowed
  D3DXMATRIX world;
  float radius;
  EnemyKind kind;
  int hp;
  BOOL ownsExtra;
  BOOL dead;
  void* extra;
  EnemyUpdateFn update;
  EnemyDrawFn draw;
  EnemyDeathFn destroyed;
  EnemyNode* next;
};

struct EnemyManager {
  EnemyManager* (*Init)(EnemyManager* list);
  void (*Destroy)(EnemyManager* list);
  int (*AddEnemy)(EnemyManager* list, EnemyNode* node);
  void (*DrawAll)(EnemyNode* head, IDirect3DDevice9* device);
  void (*UpdateAll)(EnemyManager* list, CPlayerCraft* player, int* score);
  void (*Clear)(EnemyManager* list);
  EnemyNode* head;  // sentinel; head->next is the first node
  int total;
  BYTE kindCount[4];  // live nodes of kinds 0 to 3
};

EnemyManager* EnemyManager_Init(EnemyManager* list);
void EnemyManager_Destroy(EnemyManager* list);
int EnemyManager_AddEnemy(EnemyManager* list, EnemyNode* node);
void EnemyManager_DrawAll(EnemyNode* head, IDirect3DDevice9* device);
void EnemyManager_UpdateAll(EnemyManager* list, CPlayerCraft* player, int* score);
void EnemyManager_Clear(EnemyManager* list);

extern EnemyManager* g_EnemyList;

// Records of the small kinds.
struct Zako1Formation {
  BOOL isLeader;
  BOOL breakAway;
  int fuse;
  D3DXMATRIX leaderWorld;
  int armAngle;
  CXMesh* armMesh;
  Zako1Formation* wings[4];
  Zako1Formation* leader;
};

struct Zako2Record {
  ShotPool shots;
  D3DXVECTOR3 home;
  BYTE jinkDir;
  IDirectSoundBuffer8* sound;
};

struct FlyingBaseRecord {
  CXMesh* propMesh;
  BYTE* zako2Count;
  BYTE launchTimer;
  BYTE launchedCount;
  DWORD sinkTimer;
  int lastHp;
  float propAngle;
  IDirectSoundBuffer8* sound;
};

void Zako1_Update(EnemyNode* node, CPlayerCraft* player);
void Zako2_Update(EnemyNode* node, CPlayerCraft* player);
void Zako3_Update(EnemyNode* node, CPlayerCraft* player);
void FlyingBase_Update(EnemyNode* node, CPlayerCraft* player);
void Zako1_Draw(EnemyNode* node, IDirect3DDevice9* device);
void Zako2_Draw(EnemyNode* node, IDirect3DDevice9* device);
void Zako3_Draw(EnemyNode* node, IDirect3DDevice9* device);
void FlyingBase_Draw(EnemyNode* node, IDirect3DDevice9* device);
void Zako1_Destroyed(EnemyNode* node, CPlayerCraft* player);
void Zako2_Destroyed(EnemyNode* node, CPlayerCraft* player);
void Zako3_Destroyed(EnemyNode* node, CPlayerCraft* player);
void FlyingBase_Destroyed(EnemyNode* node, CPlayerCraft* player);
