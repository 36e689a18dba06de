// D3DX9: the utility library over Direct3D 9 (math, textures from files, the sprite,
// meshes from .x files, font objects).
#pragma once

#include "d3d9.h"
#include "d3dx9math.h"
#include "d3dx9core.h"
#include "d3dx9tex.h"
#include "d3dx9mesh.h"
