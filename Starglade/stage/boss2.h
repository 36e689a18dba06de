// The second stage's boss: the creature that rises from the sea. Six named parts of one model
// tree (body, two arms, head, two eyes) are enemy nodes of kinds 4 to 9 whose extra is the
// Boss2Record; a seventh node, "Fow.x", launches the bubble salvo once the head is gone. The
// rise, intro, sink and death cut-scenes run as the stage's hooks and reach the record through
// StageState::currentBoss.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include "stage/boss2_beam.h"
#include "stage/bubble_salvo.h"
#include "stage/effects.h"
#include "toolkit/tree_data.h"

class CPlayerCraft;
struct EnemyNode;

constexpr int kBoss2PartCount = 6;   // enemy nodes
constexpr int kBoss2NodeCount = 7;   // with the salvo's emitter
constexpr int kBoss2RippleCount = 20;

// Part indexes in the order of the part table (kind = index + 4).
enum : int {
  kBoss2Body = 0,
  kBoss2RightArm = 1,
  kBoss2LeftArm = 2,
  kBoss2Head = 3,
  kBoss2Eye0 = 4,  // "h_me_x.x", beam 0
  kBoss2Eye1 = 5,  // "m_me_x.x", beam 1
  kBoss2Emitter = 6,
};

// Heights of the cut-scenes.
constexpr float kBoss2StartY = -3190.0f;    // the root at load, deep under the water
constexpr float kBoss2SurfaceY = -2985.0f;  // the root once it has risen

struct Boss2Record;
typedef void (*Boss2LoadFn)(Boss2Record* record, IDirect3DDevice9* device, CPlayerCraft* craft);
typedef void (*Boss2ReleaseFn)(Boss2Record* record);

struct Boss2Record {
  Boss2Record();
  ~Boss2Record() {}

  Boss2LoadFn load;
  Boss2ReleaseFn release;
  TreeNode* parts[kBoss2NodeCount];
  TreeData* model;  // owned
  int partHP[kBoss2PartCount];
  int totalHP;  // sum of partHP, negative entries included
  Boss2Beam beams[2];
  BubbleSalvo salvo;
  unsigned int frameCounter;
  SpriteEffect ripples[kBoss2RippleCount];  // kind 5 records lent to the task list
  D3DXVECTOR3 sinkVelocity;
  D3DXVECTOR3 fallVelocities[3];
  int splashDone;
};

extern const char* const kBoss2NodeNames[kBoss2NodeCount];
extern const int kBoss2PartHP[kBoss2PartCount];

// Loads "boss2.mdf" from the working directory, binds the seven named nodes, lowers the root
// under the water and places the craft for the rise.
void LoadBoss2(Boss2Record* record, IDirect3DDevice9* device, CPlayerCraft* craft);
// 1 when the load found the tree and all seven named nodes (one stderr line otherwise).
int Boss2Loaded(const Boss2Record* record);
void ReleaseBoss2(Boss2Record* record);
// Registers the six parts and the balloon carriers: the fight begins.
void StartBoss2(Boss2Record* record);

void Boss2Body_Update(EnemyNode* node, CPlayerCraft* player);
void Boss2RightArm_Update(EnemyNode* node, CPlayerCraft* player);
void Boss2LeftArm_Update(EnemyNode* node, CPlayerCraft* player);
void Boss2Head_Update(EnemyNode* node, CPlayerCraft* player);
void Boss2Eye_Update(EnemyNode* node, CPlayerCraft* player);
void Boss2Body_Draw(EnemyNode* node, IDirect3DDevice9* device);

void Boss2RiseEvent_Update(IDirect3DDevice9* device);
void Boss2IntroEvent_Update(IDirect3DDevice9* device);
void Boss2SinkEvent_Update(IDirect3DDevice9* device);
void Boss2DeathEvent_Update(IDirect3DDevice9* device);
void Boss2Event_Draw(IDirect3DDevice9* device);
