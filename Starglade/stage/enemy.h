// Enemy nodes and the one enemy list of a stage: the manager (enemy_manager.cpp) and the four
// small kinds (zako.cpp, flying_base.cpp).
//
// Removed nodes: the manager frees a node as it unlinks it, so no pointer to a node may be
// kept past the frame in which it was taken, except through the manager's notice: before a
// node is freed (UpdateAll or Clear) the manager calls ForgetEnemyNode, which clears every
// missile target and lock entry that points at it. Cut-scenes read the list afresh each frame.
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

// A boss part's index in its boss's tables: its kind counted from kEnemyBossPart.
inline int IndexOf(const EnemyNode* node) { return node->kind - kEnemyBossPart; }

struct EnemyManager {
  EnemyManager* (*Init)(EnemyManager* list);
  void (*Destroy)(EnemyManager* list);
  int (*AddEnemy)(EnemyManager* list, EnemyNode* node);
  void (*DrawAll)(EnemyNode* head, IDirect3DDevice9* device);
  void (*UpdateAll)(EnemyManager* list, CPlayerCraft* player, int* score);
  void (*Clear)(EnemyManager* list);
  EnemyNode* head;  // sentinel; head->next is the first node
  int total;
  int kindCount[4];  // live nodes of kinds 0 to 3 (int: a busy stage cannot wrap them)
  // ZAKO1 records of removed nodes: the survivors of a formation still read them, so they
  // are kept here and freed by Clear.
  void** retired;
  int retiredCount;
  int retiredCapacity;
};

EnemyManager* EnemyManager_Init(EnemyManager* list);
void EnemyManager_Destroy(EnemyManager* list);
int EnemyManager_AddEnemy(EnemyManager* list, EnemyNode* node);
void EnemyManager_DrawAll(EnemyNode* head, IDirect3DDevice9* device);
void EnemyManager_UpdateAll(EnemyManager* list, CPlayerCraft* player, int* score);
void EnemyManager_Clear(EnemyManager* list);

extern EnemyManager* g_EnemyList;

// Allocates a manager record, stores EnemyManager_Init in its first slot and calls it; NULL
// when out of memory.
EnemyManager* NewEnemyManager();
// Called by the manager just before it frees a node: drops every reference the weapons hold.
void ForgetEnemyNode(EnemyNode* node);
// A zero-filled node (calloc), as every creator starts one; NULL when out of memory.
EnemyNode* NewEnemyNode();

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
  int* zako2Count;  // the enemy list's live count of kind 1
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
