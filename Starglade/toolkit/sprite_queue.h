// The per-frame queue of camera-facing textured quads and point sprites, drawn after the solid
// geometry with depth writes off, in the order the last sort left (the stage: farthest first).
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

#include <vector>

enum SpriteMode : BYTE {
  kSpriteQuad = 0,           // textured quad, the current blending
  kSpriteQuadAdditive = 1,   // destination factor DESTALPHA (adds: targets have no alpha), fog off
  kSpritePoint = 2,          // point sprite, the current blending
  kSpritePointAdditive = 3,  // point sprite, additive, fog off
};

struct SpriteItem {
  float left, top, right, bottom;  // source rectangle in texels
  IDirect3DTexture9* texture;      // borrowed
  D3DCOLOR colour;
  D3DXMATRIX world;  // a quad lies in its XY plane, centred on its origin
  float distance;    // from the camera, filled by Add
  float pointSize;   // modes 2 and 3
  BYTE mode;         // a SpriteMode; other values draw nothing
};

class CSpriteQueue {
 public:
  CSpriteQueue();
  ~CSpriteQueue();

  void SetCamera(const D3DXMATRIX* camera);
  void Clear();
  void Add(SpriteItem item);
  void Sort();
  void DrawAll(IDirect3DDevice9* device);
  void DrawQuad(IDirect3DDevice9* device, SpriteItem* item);
  void DrawPointSprite(IDirect3DDevice9* device, const SpriteItem* item);

  const D3DXMATRIX* camera;

 private:
  void SortRange(int first, int last);
};

extern CSpriteQueue g_SpriteQueue;
extern std::vector<SpriteItem> g_SpriteItems;
