// The three layer-library managers and the texture loader the game hands to them.
// CreateManagers and DeleteManagers are declared in shell.h.
#pragma once

#include "Lamintra.h"
#include "Pickwen.h"
#include "Quillet.h"
#include "shell/shell.h"

// The game's LoadTextureFn: a managed, single-level texture of the image at path on
// g_RenderDevice, sides raised to powers of two, the image unscaled in the top-left corner
// (the rest transparent black), magenta transparent. 1 on success; on failure a box, *slot
// NULL and 0.
int LoadTextureCallback(IDirect3DTexture9** slot, const char* path);
