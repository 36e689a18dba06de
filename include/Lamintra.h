// Lamintra: the layer compositor. Named groups of textures and sprites, drawn in the order of
// the groups' priorities with the game's sprite. Every slot takes the record first.
#pragma once

#include "LayerTypes.h"

struct LayerManager {
  LayerGroup* (*AddGroup)(LayerManager* self, uint32_t priority, const char* name);
  int (*DeleteGroup)(LayerManager* self, const char* name);
  int (*ReleaseGroupTextures)(LayerManager* self, const char* name);
  int (*DeleteTexture)(LayerManager* self, const char* groupName, const char* textureName);
  int (*LoadTexture)(LayerManager* self, const char* groupName, const char* textureName,
                     const char* path);
  int (*CreateColorTexture)(LayerManager* self, const char* groupName, const char* textureName,
                            int width, int height, D3DCOLOR color, IDirect3DDevice9* device);
  int (*GetGroupCount)(LayerManager* self);
  int (*GetTextureCount)(LayerManager* self, const char* name);  // -1: no such group
  void (*SetGroupVisible)(LayerManager* self, const char* name, int visible);
  void (*ReleaseAllTextures)(LayerManager* self);
  int (*ReloadAllTextures)(LayerManager* self);
  int (*DeleteAllGroups)(LayerManager* self);
  int (*LoadSprite)(LayerManager* self, const char* groupName, uint32_t id,
                    const char* textureName, const char* path, int x, int y, RECT src,
                    int centerX, int centerY, int degrees);
  void (*SetSpriteVisible)(LayerManager* self, const char* groupName, uint32_t id, int visible);
  void (*SetSpritePosition)(LayerManager* self, uint32_t priority, uint32_t id, int x, int y);
  void (*DrawLayers)(LayerManager* self);
  LayerSprite* (*AddSprite)(LayerManager* self, const char* groupName, const char* textureName,
                            uint32_t id, int x, int y, RECT src, int centerX, int centerY,
                            int degrees);
  void (*SetSpriteCenter)(LayerManager* self, const char* groupName, uint32_t id, int centerX,
                          int centerY);
  void (*SetSpriteRotation)(LayerManager* self, const char* groupName, uint32_t id, int degrees);
  void (*SetSpriteColor)(LayerManager* self, const char* groupName, uint32_t id, D3DCOLOR color);
  int (*CreateBlankTexture)(LayerManager* self, int width, int height, IDirect3DTexture9** out);
  int (*LoadTextureFile)(LayerManager* self, const char* path, IDirect3DTexture9** out);
  int (*SetDevice)(LayerManager* self, IDirect3DDevice9* device);
  int (*DrawFullTexture)(LayerManager* self, IDirect3DTexture9* texture, int alpha);

  LoadTextureFn loadTexture;
  LayerGroup* groups;  // in drawing order
  int32_t groupCount;
  ID3DXSprite* sprite;       // lent by the game
  IDirect3DDevice9* device;  // lent by the game; NULL until SetDevice
};

WIN_EXTERN_C_BEGIN
// A new manager with no groups and no device; NULL when memory runs out.
LayerManager* CreateLayerManager(LoadTextureFn loadTexture, ID3DXSprite* sprite);
// Frees the record only: callers delete the groups first (DeleteAllGroups).
void DeleteLayerManager(LayerManager* manager);
WIN_EXTERN_C_END
