// The stage file, the field (sky, sea, the later stages' third object, the first stage's
// clouds) and enemy spawning.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include <stdio.h>

#include "toolkit/xmesh.h"

class StageData {
 public:
  // 1, or 0 (with a box) when the file cannot be opened. Reads the file and spawns its
  // entries in file order.
  int Load_Stage(IDirect3DDevice9* device, const char* path, int stageIndex);
  void BuildField(IDirect3DDevice9* device);
  void Draw(IDirect3DDevice9* device);
  void Release();

  int stageIndex;
  int meshCount;
  CXMesh* meshes;         // new[], owned
  CObject3D* instances;   // new[], owned; instance i draws the mesh the field table gives it
};

extern StageData g_StageData;

// Creates the kind's nodes (kind 0: four wingmen then the leader; 1 and 3: one node; 2 and any
// other kind: none) and adds them to g_EnemyList. Nothing happens without an enemy list.
void SpawnEnemy(BYTE kind, float x, float y, float z, float scale, float yaw);

// The reader itself: calls spawn(kind, x, y, z, scale, yaw) for every entry of the open file,
// in file order. name only labels the stderr lines about lines it skips. Returns the number of
// entries spawned.
typedef void (*StageEntryFn)(BYTE kind, float x, float y, float z, float scale, float yaw);
int ReadStageEntries(FILE* file, const char* name, StageEntryFn spawn);
