// The stage file, the field and enemy spawning (first draft of the declarations; the stage
// file reader implements them).
#pragma once

#include <windows.h>
#include <d3d9.h>

#include "toolkit/xmesh.h"

class StageData {
 public:
  int Load_Stage(IDirect3DDevice9* device, const char* path, int stageIndex);
  void BuildField(IDirect3DDevice9* device);
  void Draw(IDirect3DDevice9* device);
  void Release();

  int stageIndex;
  int meshCount;
  CXMesh* meshes;
  CObject3D* instances;
};

extern StageData g_StageData;

void SpawnEnemy(BYTE kind, float x, float y, float z, float scale, float yaw);
