// The first stage's boss: the scrap machine. Thirteen named parts of one model tree are enemy
// nodes of kinds 4 to 16 whose extra is the ScrapRecord; its intro and death cut-scenes run as
// the stage's hooks and reach the record through StageState::currentBoss.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include "stage/bubble_salvo.h"
#include "stage/shots.h"
#include "toolkit/tree_data.h"

class CPlayerCraft;
struct EnemyNode;

constexpr int kScrapPartCount = 13;
constexpr int kScrapGunCount = 6;
constexpr int kScrapFirstGun = 7;  // part index of gun 0

// Part indexes in the order of the part table (kind = index + 4).
enum : int {
  kScrapBody = 0,
  kScrapCrown = 1,
  kScrapFace = 2,
  kScrapLeftHand = 3,
  kScrapRightHand = 4,
  kScrapLeftLeg = 5,
  kScrapRightLeg = 6,
};

struct ScrapRecord {
  ScrapRecord();
  ~ScrapRecord() {}

  TreeData* model;  // owned; released by ReleaseScrap
  TreeNode* parts[kScrapPartCount];
  TreeNode* jawPoint;  // "AgoPoint.x"
  TreeNode* cannon;    // "Taihou.x", hidden in the tree and drawn by the crown
  ShotPool guns[kScrapGunCount];
  D3DXMATRIX gunRestMatrices[kScrapGunCount];
  int partHP[kScrapPartCount];
  int totalHP;
  int frameCounter;
  BYTE mode;  // fight: 0 advance, 1 turn about Y, 2/3 turn about X; intro: the camera shot
  int bobUp;
  BubbleSalvo salvo;
  int eventCounter;
  D3DXVECTOR3 ringDirections[4];
};

// The node names of the thirteen parts, in table order.
extern const char* const kScrapPartNames[kScrapPartCount];

// Creates the machine (clearing the enemy list first), stores it in *slot and in currentBoss
// and places the craft for the intro. Returns 0 and creates nothing when "scrap.mdf" (in the
// working directory) lacks a part, or the mesh of a part other than guns 2 to 6 (all six guns
// use the first gun's mesh): such a machine could never be beaten.
int CreateScrap(ScrapRecord** slot, CPlayerCraft* craft, IDirect3DDevice9* device);
// Loads the model and registers the parts; 0 when a named node or a needed mesh is missing or
// the parts' nodes cannot be allocated (nothing is registered then).
int LoadScrap(ScrapRecord* record, IDirect3DDevice9* device);
void ReleaseScrap(ScrapRecord* record);

void ScrapBody_Update(EnemyNode* node, CPlayerCraft* player);
void ScrapCrown_Update(EnemyNode* node, CPlayerCraft* player);
void ScrapFace_Update(EnemyNode* node, CPlayerCraft* player);
void ScrapLeftHand_Update(EnemyNode* node, CPlayerCraft* player);
void ScrapRightHand_Update(EnemyNode* node, CPlayerCraft* player);
void ScrapLeftLeg_Update(EnemyNode* node, CPlayerCraft* player);
void ScrapRightLeg_Update(EnemyNode* node, CPlayerCraft* player);
void ScrapGun_Update(EnemyNode* node, CPlayerCraft* player);
void ScrapBody_Draw(EnemyNode* node, IDirect3DDevice9* device);
void ScrapCrown_Draw(EnemyNode* node, IDirect3DDevice9* device);
void ScrapGun_Draw(EnemyNode* node, IDirect3DDevice9* device);

void ScrapIntroEvent_Update(IDirect3DDevice9* device);
void ScrapDeathEvent_Update(IDirect3DDevice9* device);
void ScrapDeathEvent_Draw(IDirect3DDevice9* device);

// Closes the stage music stream and reopens it on "DATA/sound/boss.wav", playing looped.
// Without a sound device or when the file cannot be opened the stage plays on without music
// (one stderr line). Shared with the second boss.
void StartBossMusic();
// Stops the stage music, if any is open.
void StopStageMusic();
// Puts the camera at world and applies its view and projection. Shared with the second boss.
void ApplyCamera(IDirect3DDevice9* device, const D3DXMATRIX& world);
