// Effects started through the scene's task list (first draft of the declarations; the effects
// implement them).
#pragma once

#include <windows.h>

#include "toolkit/xmesh.h"

class CMeshObject : public CObject3D {
 public:
  CMeshObject() {}
};

// kind 1 spark, 2 explosion, 3 heal, 4 cloud, 5 sprite, 6 water column, 7 drift explosion.
// ownsData 1: the task list frees the record (malloc'd) when the effect ends.
void SpawnEffect(BYTE kind, int ownsData, void* record);
