// The game's 3D toolkit: texture store, meshes and transform objects, model trees, camera and
// frustum with the math helpers, sprite queue, task list, render target, silhouette outline.
#pragma once

#include "toolkit/camera.h"
#include "toolkit/edge_outline.h"
#include "toolkit/folders.h"
#include "toolkit/render_target.h"
#include "toolkit/sprite_queue.h"
#include "toolkit/task_list.h"
#include "toolkit/texture_manager.h"
#include "toolkit/tree_data.h"
#include "toolkit/xmesh.h"
