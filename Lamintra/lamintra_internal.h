// Lamintra's private helpers, shared by its group, texture and sprite files.
#pragma once

#include "Lamintra.h"
#include "LayerText.h"

namespace lamintra {

// The first group of that name, walking from the head; NULL when there is none.
LayerGroup* FindGroup(LayerManager* self, const char* name);
// The texture of the first node of that name in the group; NULL when not there or not loaded.
IDirect3DTexture9* FindTexture(LayerGroup* group, const char* name);
// Frees every sprite of the group (each gives back its hold on its texture).
void FreeSprites(LayerGroup* group);
// A message box without owner and with an OK button.
void Box(const char* text, const char* caption);

// The sprite slots (sprites.cpp).
int LoadSprite(LayerManager* self, const char* groupName, uint32_t id, const char* textureName,
               const char* path, int x, int y, RECT src, int centerX, int centerY, int degrees);
void SetSpriteVisible(LayerManager* self, const char* groupName, uint32_t id, int visible);
void SetSpritePosition(LayerManager* self, uint32_t priority, uint32_t id, int x, int y);
void DrawLayers(LayerManager* self);
LayerSprite* AddSprite(LayerManager* self, const char* groupName, const char* textureName,
                       uint32_t id, int x, int y, RECT src, int centerX, int centerY, int degrees);
void SetSpriteCenter(LayerManager* self, const char* groupName, uint32_t id, int centerX,
                     int centerY);
void SetSpriteRotation(LayerManager* self, const char* groupName, uint32_t id, int degrees);
void SetSpriteColor(LayerManager* self, const char* groupName, uint32_t id, D3DCOLOR color);
int DrawFullTexture(LayerManager* self, IDirect3DTexture9* texture, int alpha);

}  // namespace lamintra
