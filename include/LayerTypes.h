// Records shared by the three 2D layer libraries (Lamintra, Quillet, Pickwen) and the game:
// the texture loader type and the node records that Pickwen reads directly. The fields keep
// this order; the libraries and their callers share these layouts.
#pragma once

#include "windows.h"
#include "d3d9.h"
#include "d3dx9.h"

// The game's texture loader: creates the texture of the file at path into *slot. Its result
// is not used by the libraries. The game's loader always writes *slot (NULL on failure).
typedef int (*LoadTextureFn)(IDirect3DTexture9** slot, const char* path);

// Sizes of the name fields, terminator included. Longer names are cut to fit (docs/layers.md).
enum : int {
  kLayerGroupNameSize = 68,    // at most 67 bytes
  kLayerTextureNameSize = 65,  // at most 64 bytes
  kLayerTexturePathSize = 131  // at most 130 bytes
};

struct LayerTexture;
struct LayerSprite;

// One layer group ("layer" in the scripts), in the manager's list in drawing order.
struct LayerGroup {
  int32_t visible;  // drawn when non-zero; 1 when created
  LayerTexture* textures;  // in the order added
  char name[kLayerGroupNameSize];
  LayerGroup* next;
  int32_t textureCount;
  uint32_t priority;  // lower is drawn first (further back)
  LayerSprite* sprites;  // ascending by id (an id already present goes to the end)
};

// One texture ("element") of a group.
struct LayerTexture {
  LayerTexture* next;
  IDirect3DTexture9* texture;  // NULL until loaded, or when the load failed
  char name[kLayerTextureNameSize];
  char path[kLayerTexturePathSize];  // empty for a colour texture
};

// One placed, rotated and tinted image of a group.
struct LayerSprite {
  int32_t x, y;  // screen position of the top-left corner
  RECT src;      // part of the texture shown; bottom 0: the whole texture
  IDirect3DTexture9* texture;  // found by name in the group when added; NULL when not there
  LayerSprite* next;
  uint32_t id;
  int32_t visible;
  float centerX, centerY;  // rotation centre, pixels (laid out as a D3DXVECTOR2)
  float rotation;      // radians, stored negated: -(degrees * 0.017453292)
  D3DCOLOR color;      // modulation colour; 0xFFFFFFFF when added
};

// A message frame: the frame image and its text area.
struct MessageFrame {
  IDirect3DTexture9* texture;  // NULL when the image failed to load
  RECT textArea;               // in pixels of the frame image
  uint8_t id;
  MessageFrame* next;
};

// A message window: a text texture, drawn over its frame (if any).
struct MessageWindow {
  int32_t x, y;  // screen position of the text area's top-left corner
  IDirect3DTexture9* texture;  // D3DFMT_A8R8G8B8, managed, one level
  MessageFrame* frame;         // NULL for a plain window
  uint8_t id;
  uint8_t visible;
  MessageWindow* next;
  int32_t texWidth, texHeight;
};
