// CSpriteQueue: items in g_SpriteItems, sorted by a quicksort on distance, drawn one by one.
#include "toolkit/sprite_queue.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Draws transparent sprites from far to near so that they blend correctly. Add measures each
// item's distance to the camera and stores it in the shared g_SpriteItems, Sort orders that list,
// and DrawAll draws it as it stands. A frame therefore calls SetCamera, Add, Sort and DrawAll in
// that order, then Clear, because drawing does not empty the list. Quads and point sprites share
// one vertex layout.
struct SpriteVertex {
  float x, y, z;
  D3DCOLOR colour;
  float u, v;
};
static_assert(sizeof(SpriteVertex) == 24, "sprite vertex stride");
constexpr DWORD kSpriteFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

DWORD FloatBits(float f) {
  DWORD d;
  memcpy(&d, &f, sizeof d);
  return d;
}

}  // namespace

CSpriteQueue::CSpriteQueue() : camera(nullptr) {}

// Empties the global list, so g_SpriteItems must still exist here; any other queue would share and
// lose the same items.
CSpriteQueue::~CSpriteQueue() { Clear(); }

void CSpriteQueue::SetCamera(const D3DXMATRIX* c) { camera = c; }

void CSpriteQueue::Clear() { g_SpriteItems.clear(); }

void CSpriteQueue::Add(SpriteItem item) {
  D3DXVECTOR3 d(item.world._41, item.world._42, item.world._43);
  if (camera) d -= D3DXVECTOR3(camera->_41, camera->_42, camera->_43);
  // The distance is fixed at this moment, so a camera that moves later does not change the order.
  // Without a camera it is measured from the origin.
  item.distance = D3DXVec3Length(&d);
  g_SpriteItems.push_back(item);
}

void CSpriteQueue::Sort() {
  if (!g_SpriteItems.empty()) SortRange(0, static_cast<int>(g_SpriteItems.size()) - 1);
}

void CSpriteQueue::SortRange(int first, int last) {
  std::vector<SpriteItem>& items = g_SpriteItems;
  int i = first, j = last;
  // The pivot is copied by value because the swaps may move the item it came from.
  float pivot = items[(first + last) / 2].distance;
  while (i <= j) {
    while (items[i].distance > pivot) ++i;
    while (items[j].distance < pivot) --j;
    // Stepping past equal items as well guarantees progress, but items at equal distance may
    // change places. Distances 5, 20, 10 end as 20, 10, 5.
    if (i <= j) {
      std::swap(items[i], items[j]);
      ++i;
      --j;
    }
  }
  if (j > first) SortRange(first, j);
  if (i < last) SortRange(i, last);
}

void CSpriteQueue::DrawAll(IDirect3DDevice9* device) {
  // Sprites are still tested against the scene's depth but do not write their own, so a sprite's
  // transparent parts cannot hide what is drawn later.
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  for (const SpriteItem& queued : g_SpriteItems) {
    // A copy is drawn because DrawQuad overwrites the item's world matrix; the queued item keeps
    // its own.
    SpriteItem item = queued;
    switch (item.mode) {
      case kSpriteQuad:
        DrawQuad(device, &item);
        break;
      case kSpritePoint:
        DrawPointSprite(device, &item);
        break;
      case kSpriteQuadAdditive:
      case kSpritePointAdditive:
        device->SetRenderState(D3DRS_RANGEFOGENABLE, FALSE);
        device->SetRenderState(D3DRS_FOGENABLE, FALSE);
        // Where the target's alpha is 1 this keeps the whole background, so the sprite only adds
        // light.
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_DESTALPHA);
        if (item.mode == kSpriteQuadAdditive)
          DrawQuad(device, &item);
        else
          DrawPointSprite(device, &item);
        // Fixed values are set here, not the earlier ones, so callers should expect fog on and
        // this blend after an additive item.
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_FOGENABLE, TRUE);
        device->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
        break;
      default:
        break;
    }
  }
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}

void CSpriteQueue::DrawQuad(IDirect3DDevice9* device, SpriteItem* item) {
  // Texture coordinates come from the texture's size: an item without one (a file that did
  // not load) is skipped.
  D3DSURFACE_DESC desc;
  if (!item->texture || FAILED(item->texture->GetLevelDesc(0, &desc)) || !desc.Width ||
      !desc.Height) {
    static bool told = false;
    if (!told) {
      told = true;
      fprintf(stderr, "CSpriteQueue: a quad without a texture is skipped\n");
    }
    return;
  }
  float W = static_cast<float>(desc.Width), H = static_cast<float>(desc.Height);
  float w = item->right - item->left;
  float h = item->bottom - item->top;
  D3DCOLOR c = item->colour;
  // One texel becomes one model unit, centred on the origin. A rectangle from 0 to 64 on a 128
  // wide texture spans x -32 to 32 and u 0 to 0.5.
  SpriteVertex v[4] = {
      {-w / 2, h / 2, 0, c, item->left / W, item->top / H},
      {w / 2, h / 2, 0, c, item->right / W, item->top / H},
      {w / 2, -h / 2, 0, c, item->right / W, item->bottom / H},
      {-w / 2, -h / 2, 0, c, item->left / W, item->bottom / H},
  };
  device->SetTransform(D3DTS_WORLD, &item->world);
  device->SetFVF(kSpriteFVF);
  device->SetTexture(0, item->texture);
  device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(SpriteVertex));
  device->SetTexture(0, nullptr);
  // After a quad the device's world transform is identity, so later drawing must set its own.
  D3DXMatrixIdentity(&item->world);
  device->SetTransform(D3DTS_WORLD, &item->world);
}

void CSpriteQueue::DrawPointSprite(IDirect3DDevice9* device, const SpriteItem* item) {
  // A point without its image (a file that did not load) would show as a plain square.
  if (!item->texture) return;
  device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
  device->SetRenderState(D3DRS_POINTSIZE, FloatBits(item->pointSize));
  device->SetRenderState(D3DRS_POINTSIZE_MIN, FloatBits(0.0f));
  device->SetRenderState(D3DRS_POINTSCALE_A, FloatBits(0.0f));
  device->SetRenderState(D3DRS_POINTSCALE_B, FloatBits(0.0f));
  // With A and B at 0 and C at 1, the size on screen is viewport height * pointSize / distance:
  // 480 * 2 / 10 = 96 pixels.
  device->SetRenderState(D3DRS_POINTSCALE_C, FloatBits(1.0f));
  device->SetFVF(kSpriteFVF);
  device->SetTexture(0, item->texture);
  device->SetTransform(D3DTS_WORLD, &item->world);
  SpriteVertex v = {0, 0, 0, item->colour, 0, 0};
  device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof(SpriteVertex));
  // Left on, these two states would also change points drawn later by other code.
  device->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
  device->SetTexture(0, nullptr);
}
