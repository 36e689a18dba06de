// Lamintra: sprites and drawing.
#include <stdio.h>
#include <stdlib.h>

#include "lamintra_internal.h"

namespace lamintra {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// Links a sprite in by id: the same rule as the groups' priorities (an id already present
// goes to the very end).
void InsertSprite(LayerGroup* group, LayerSprite* sprite) {
  LayerSprite* head = group->sprites;
  if (!head) {
    group->sprites = sprite;
    return;
  }
  // Strict, so an id equal to the head's is not placed in front of it.
  if (head->id > sprite->id) {
    sprite->next = head;
    group->sprites = sprite;
    return;
  }
  LayerSprite* last = head;
  for (LayerSprite* a = head; a->next; a = a->next) {
    // With ids 1, 3 a new 2 goes between them; another 2 fits no gap in 1, 2, 3 and goes last.
    // List order is draw order, so the repeated id is drawn after 3.
    if (a->id < sprite->id && sprite->id < a->next->id) {
      sprite->next = a->next;
      a->next = sprite;
      return;
    }
    last = a->next;
  }
  last->next = sprite;
}

// The first sprite with that id in the groups of that name, in list order.
LayerSprite* FindSprite(LayerManager* self, const char* groupName, uint32_t id) {
  // A repeated id further down the list is out of reach here: the centre, rotation and colour
  // setters change only the first match.
  for (LayerGroup* g = self->groups; g; g = g->next) {
    if (!LayerNameEquals(g->name, sizeof g->name, groupName)) continue;
    for (LayerSprite* s = g->sprites; s; s = s->next)
      if (s->id == id) return s;
  }
  return nullptr;
}

}  // namespace

void FreeSprites(LayerGroup* group) {
  for (LayerSprite* s = group->sprites; s;) {
    LayerSprite* next = s->next;
    // Pairs with the AddRef in AddSprite.
    if (s->texture) s->texture->Release();
    free(s);
    s = next;
  }
  group->sprites = nullptr;
}

// The sprite holds a reference on the texture it found, so that deleting, releasing or
// reloading the group's texture node leaves it showing the texture it had, never a freed one.
LayerSprite* AddSprite(LayerManager* self, const char* groupName, const char* textureName,
                       uint32_t id, int x, int y, RECT src, int centerX, int centerY,
                       int degrees) {
  LayerGroup* g = FindGroup(self, groupName);
  if (!g) return nullptr;
  auto* s = static_cast<LayerSprite*>(calloc(1, sizeof(LayerSprite)));
  if (!s) {
    fprintf(stderr, "Lamintra: out of memory for sprite\n");
    return nullptr;
  }
  s->x = x;
  s->y = y;
  s->src = src;
  // The lookup happens once, in the first group of that name. If no texture is found the sprite is
  // still added but draws nothing, and a texture loaded later under that name does not reach it.
  s->texture = FindTexture(g, textureName);
  if (s->texture) s->texture->AddRef();
  s->id = id;
  s->visible = 1;
  s->centerX = float(centerX);
  s->centerY = float(centerY);
  // Degrees become radians with the sign flipped: 90 is stored as about -1.5708. SetSpriteRotation
  // must use the same formula.
  s->rotation = -(float(degrees) * kDegreesToRadians);
  // Opaque white leaves the texture's own colours unchanged.
  s->color = 0xFFFFFFFF;
  InsertSprite(g, s);
  return s;
}

// The load must come first, since AddSprite looks the texture up by name at once. If the group
// already has a texture node of that name, the sprite gets the earlier node's texture, not the one
// just loaded. Failures of either step are not reported.
int LoadSprite(LayerManager* self, const char* groupName, uint32_t id, const char* textureName,
               const char* path, int x, int y, RECT src, int centerX, int centerY, int degrees) {
  self->LoadTexture(self, groupName, textureName, path);
  self->AddSprite(self, groupName, textureName, id, x, y, src, centerX, centerY, degrees);
  return 1;
}

// Changes every sprite with that id in every group of that name, unlike the setters built on
// FindSprite.
void SetSpriteVisible(LayerManager* self, const char* groupName, uint32_t id, int visible) {
  for (LayerGroup* g = self->groups; g; g = g->next) {
    if (!LayerNameEquals(g->name, sizeof g->name, groupName)) continue;
    for (LayerSprite* s = g->sprites; s; s = s->next)
      if (s->id == id) s->visible = visible;
  }
}

// Picks groups by priority, not by name. Groups of equal priority are tried in list order until
// one has the id, and only that first sprite moves.
void SetSpritePosition(LayerManager* self, uint32_t priority, uint32_t id, int x, int y) {
  for (LayerGroup* g = self->groups; g; g = g->next) {
    if (g->priority != priority) continue;
    for (LayerSprite* s = g->sprites; s; s = s->next)
      if (s->id == id) {
        s->x = x;
        s->y = y;
        return;
      }
  }
}

void SetSpriteCenter(LayerManager* self, const char* groupName, uint32_t id, int centerX,
                     int centerY) {
  if (LayerSprite* s = FindSprite(self, groupName, id)) {
    s->centerX = float(centerX);
    s->centerY = float(centerY);
  }
}

// Sets the angle outright; it does not add to the current one.
void SetSpriteRotation(LayerManager* self, const char* groupName, uint32_t id, int degrees) {
  if (LayerSprite* s = FindSprite(self, groupName, id))
    s->rotation = -(float(degrees) * kDegreesToRadians);
}

void SetSpriteColor(LayerManager* self, const char* groupName, uint32_t id, D3DCOLOR color) {
  if (LayerSprite* s = FindSprite(self, groupName, id)) s->color = color;
}

// Groups are drawn in list order and their sprites likewise, so what comes later lies over what
// came before. Hiding a group leaves its sprites' own visible flags as they were.
void DrawLayers(LayerManager* self) {
  ID3DXSprite* sprite = self->sprite;
  if (!sprite) return;
  if (FAILED(sprite->Begin())) Box("SIPAI", "");
  for (LayerGroup* g = self->groups; g; g = g->next) {
    if (!g->visible) continue;
    for (LayerSprite* s = g->sprites; s; s = s->next) {
      if (!s->visible || !s->texture) continue;  // a sprite without a texture draws nothing
      D3DXVECTOR2 center(s->centerX, s->centerY);
      D3DXVECTOR2 at(float(s->x), float(s->y));
      // A source rectangle with bottom 0 stands for the whole texture, so callers can pass an
      // all-zero RECT.
      sprite->Draw(s->texture, s->src.bottom != 0 ? &s->src : nullptr, nullptr, &center,
                   s->rotation, &at, s->color);
    }
  }
  sprite->End();
}

int DrawFullTexture(LayerManager* self, IDirect3DTexture9* texture, int alpha) {
  // Only the low byte of alpha counts, placed above full white: 128 gives 0x80FFFFFF, while 256
  // wraps to 0 and is fully transparent.
  D3DCOLOR color = (D3DCOLOR(alpha) & 0xFF) * 0x1000000u + 0xFFFFFFu;
  // Draws at the origin, unscaled, and makes no Begin or End call of its own, unlike DrawLayers.
  if (!self->sprite || FAILED(self->sprite->Draw(texture, nullptr, nullptr, nullptr, 0.0f,
                                                  nullptr, color)))
    Box("テクスチャを描画できません", "Lamintra.dll");
  return 1;
}

}  // namespace lamintra
