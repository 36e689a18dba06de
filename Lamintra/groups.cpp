// Lamintra: the manager record, its groups and their textures.
#include <stdio.h>
#include <stdlib.h>

#include "lamintra_internal.h"

namespace lamintra {

void Box(const char* text, const char* caption) { MessageBoxA(nullptr, text, caption, MB_OK); }

// The field's size goes into the comparison because stored names are cut to fit: a 200-character
// name still finds the group that keeps only its first 67 characters.
LayerGroup* FindGroup(LayerManager* self, const char* name) {
  for (LayerGroup* g = self->groups; g; g = g->next)
    if (LayerNameEquals(g->name, sizeof g->name, name)) return g;
  return nullptr;
}

// Two nodes may share a name, and the earlier one wins even while it holds no texture: the result
// is then NULL although a later node of that name may have one.
IDirect3DTexture9* FindTexture(LayerGroup* group, const char* name) {
  for (LayerTexture* t = group->textures; t; t = t->next)
    if (LayerNameEquals(t->name, sizeof t->name, name)) return t->texture;
  return nullptr;
}

namespace {

// Links a group in by priority: in front of a head of higher priority, else between the
// first neighbours strictly around it, else at the very end (so an equal priority goes last).
void InsertGroup(LayerManager* self, LayerGroup* group) {
  LayerGroup* head = self->groups;
  if (!head) {
    self->groups = group;
    return;
  }
  // The test is strict, so a group equal to the head is not put in front of it but falls through
  // to the walk below.
  if (head->priority > group->priority) {
    group->next = head;
    self->groups = group;
    return;
  }
  LayerGroup* last = head;
  for (LayerGroup* a = head; a->next; a = a->next) {
    // Both comparisons are strict. With 5, 20 in the list, 10 fits between them; a second 10 finds
    // no gap in 5, 10, 20 and ends up last, giving 5, 10, 20, 10. The list can therefore be out of
    // order, and a later 15 takes the first gap that fits, between 10 and 20.
    if (a->priority < group->priority && group->priority < a->next->priority) {
      group->next = a->next;
      a->next = group;
      return;
    }
    last = a->next;
  }
  last->next = group;
}

// Appends an empty node (no texture yet) to the group's list; NULL when memory runs out.
LayerTexture* AppendTexture(LayerGroup* group, const char* name, const char* path) {
  auto* node = static_cast<LayerTexture*>(calloc(1, sizeof(LayerTexture)));
  if (!node) {
    fprintf(stderr, "Lamintra: out of memory for texture node\n");
    return nullptr;
  }
  LayerCopyName(node->name, sizeof node->name, name);
  LayerCopyName(node->path, sizeof node->path, path);
  // The walk holds the address of a link, not a node, so an empty list needs no special case. A
  // repeated name is appended like any other.
  LayerTexture** link = &group->textures;
  while (*link) link = &(*link)->next;
  *link = node;
  return node;
}

// Drops the nodes themselves, paths included, so nothing remains for ReloadAllTextures to bring
// back. Sprites using these textures hold their own references.
void FreeTextures(LayerGroup* group) {
  for (LayerTexture* t = group->textures; t;) {
    // The next pointer is read first, because the node is gone after free.
    LayerTexture* next = t->next;
    if (t->texture) t->texture->Release();
    free(t);
    t = next;
  }
  group->textures = nullptr;
  group->textureCount = 0;
}

// The manager's list owns the returned group; the pointer is valid until the group is deleted.
// Names are not checked for duplicates. calloc leaves the texture and sprite lists empty and next
// NULL, which InsertGroup relies on when it appends at the end.
LayerGroup* AddGroup(LayerManager* self, uint32_t priority, const char* name) {
  auto* group = static_cast<LayerGroup*>(calloc(1, sizeof(LayerGroup)));
  if (!group) {
    fprintf(stderr, "Lamintra: out of memory for group\n");
    return nullptr;
  }
  group->visible = 1;
  group->priority = priority;
  LayerCopyName(group->name, sizeof group->name, name);
  InsertGroup(self, group);
  self->groupCount++;
  return group;
}

// Removes the first match only and returns 1 whether or not a group was found.
int DeleteGroup(LayerManager* self, const char* name) {
  LayerGroup* prev = nullptr;
  for (LayerGroup* g = self->groups; g; prev = g, g = g->next) {
    if (!LayerNameEquals(g->name, sizeof g->name, name)) continue;
    FreeTextures(g);
    FreeSprites(g);
    (prev ? prev->next : self->groups) = g->next;
    free(g);
    self->groupCount--;
    // The loop must stop here: its step would read g->next from the freed group. It also means
    // name is not read again, so the group's own name field may be passed in, as DeleteAllGroups
    // does.
    break;
  }
  return 1;
}

int ReleaseGroupTextures(LayerManager* self, const char* name) {
  if (LayerGroup* g = FindGroup(self, name)) FreeTextures(g);
  return 1;
}

// Unlike the functions built on FindGroup, this goes on to later groups of the same name until one
// has the texture. A single node is removed per call.
int DeleteTexture(LayerManager* self, const char* groupName, const char* textureName) {
  for (LayerGroup* g = self->groups; g; g = g->next) {
    if (!LayerNameEquals(g->name, sizeof g->name, groupName)) continue;
    // link is the address of the pointer that leads to the node, so the first node is unlinked in
    // the same way as an inner one.
    for (LayerTexture** link = &g->textures; *link; link = &(*link)->next) {
      LayerTexture* t = *link;
      if (!LayerNameEquals(t->name, sizeof t->name, textureName)) continue;
      *link = t->next;
      if (t->texture) t->texture->Release();
      free(t);
      g->textureCount--;
      return 1;
    }
  }
  return 1;
}

// Returns 1 in every case, so success shows only in the node's texture.
int LoadTexture(LayerManager* self, const char* groupName, const char* textureName,
                const char* path) {
  LayerGroup* g = FindGroup(self, groupName);
  if (!g) return 1;
  // The node is linked and counted before the load. If the load fails it stays in the list without
  // a texture, and ReloadAllTextures tries its path again.
  LayerTexture* node = AppendTexture(g, textureName, path);
  if (!node) return 1;
  g->textureCount++;
  // The load uses the path as given; the node keeps it cut to its field for reloads.
  if (self->loadTexture) self->loadTexture(&node->texture, path ? path : "");
  return 1;
}

int CreateColorTexture(LayerManager* self, const char* groupName, const char* textureName,
                       int width, int height, D3DCOLOR color, IDirect3DDevice9* device) {
  LayerGroup* g = FindGroup(self, groupName);
  if (!g) return 1;
  // The empty path marks a node with no file behind it, which ReloadAllTextures skips.
  LayerTexture* node = AppendTexture(g, textureName, "");
  if (!node) return 1;
  g->textureCount++;
  // The sizes are tested before the casts: a width of -1 would become 4294967295 as UINT. On
  // failure the node stays, counted and without a texture.
  if (!device || width <= 0 || height <= 0 ||
      FAILED(device->CreateTexture(UINT(width), UINT(height), 1, 0, D3DFMT_A8R8G8B8,
                                   D3DPOOL_MANAGED, &node->texture, nullptr))) {
    node->texture = nullptr;
    Box("CreateTexture", "FAILED");
    return 1;
  }
  D3DLOCKED_RECT lr{};
  if (FAILED(node->texture->LockRect(0, &lr, nullptr, D3DLOCK_DISCARD))) {
    Box("LockRect", "FAILED");
    return 1;
  }
  for (int y = 0; y < height; ++y) {
    // Rows are Pitch bytes apart, which may be more than width * 4. A 13-pixel row fills 52 bytes,
    // but with a pitch of 64 the next one starts at byte 64.
    auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch);
    for (int x = 0; x < width; ++x) row[x] = color;
  }
  node->texture->UnlockRect(0);
  return 1;
}

int GetGroupCount(LayerManager* self) { return self->groupCount; }

// Counts nodes, including those whose texture failed to load or was released; -1 tells an unknown
// group from an empty one.
int GetTextureCount(LayerManager* self, const char* name) {
  LayerGroup* g = FindGroup(self, name);
  return g ? g->textureCount : -1;
}

void SetGroupVisible(LayerManager* self, const char* name, int visible) {
  if (LayerGroup* g = FindGroup(self, name)) g->visible = visible;
}

// Keeps the nodes, their paths and the counts, so that ReloadAllTextures can fill them again.
// Sprites are not touched and keep their references.
void ReleaseAllTextures(LayerManager* self) {
  for (LayerGroup* g = self->groups; g; g = g->next)
    for (LayerTexture* t = g->textures; t; t = t->next)
      if (t->texture) {
        t->texture->Release();
        t->texture = nullptr;
      }
}

// A node that still holds a texture gives it back before the new load (nothing leaks); a
// colour node has no file and keeps its texture.
int ReloadAllTextures(LayerManager* self) {
  for (LayerGroup* g = self->groups; g; g = g->next)
    for (LayerTexture* t = g->textures; t; t = t->next) {
      if (!t->path[0]) continue;
      if (t->texture) {
        t->texture->Release();
        t->texture = nullptr;
      }
      if (self->loadTexture) self->loadTexture(&t->texture, t->path);
    }
  return 1;
}

int DeleteAllGroups(LayerManager* self) {
  while (self->groups) {
    LayerGroup* head = self->groups;
    // The head may share its name with later groups, but the first match is the head itself, so
    // each pass removes exactly that one.
    DeleteGroup(self, head->name);
    if (self->groups == head) {  // cannot happen: the head's own name finds the head
      self->groups = head->next;
      free(head);
    }
  }
  return 1;
}

// Here 0 means failure and 1 success. The texture is in no group's list: the caller owns the
// reference in out and must release it. Its texels are not filled.
int CreateBlankTexture(LayerManager* self, int width, int height, IDirect3DTexture9** out) {
  if (!out) return 0;
  *out = nullptr;
  if (!self->device || width <= 0 || height <= 0 ||
      FAILED(self->device->CreateTexture(UINT(width), UINT(height), 1, 0, D3DFMT_A8R8G8B8,
                                         D3DPOOL_MANAGED, out, nullptr))) {
    *out = nullptr;
    Box("テクスチャの作成に失敗しました", "");
    return 0;
  }
  return 1;
}

int LoadTextureFile(LayerManager* self, const char* path, IDirect3DTexture9** out) {
  if (self->loadTexture && out) self->loadTexture(out, path ? path : "");
  return 1;
}

// The pointer is stored without a reference, so the device must outlive its use here.
// CreateBlankTexture needs it; CreateColorTexture takes its own device.
int SetDevice(LayerManager* self, IDirect3DDevice9* device) {
  self->device = device;
  return 1;
}

}  // namespace
}  // namespace lamintra

using namespace lamintra;

// calloc gives an empty group list, a zero count and no device. The sprite is borrowed, without
// AddRef. Note the two similar fields: LoadTexture is the slot callers use, loadTexture the loader
// it calls.
LayerManager* CreateLayerManager(LoadTextureFn loadTexture, ID3DXSprite* sprite) {
  auto* m = static_cast<LayerManager*>(calloc(1, sizeof(LayerManager)));
  if (!m) return nullptr;
  m->AddGroup = AddGroup;
  m->DeleteGroup = DeleteGroup;
  m->ReleaseGroupTextures = ReleaseGroupTextures;
  m->DeleteTexture = DeleteTexture;
  m->LoadTexture = LoadTexture;
  m->CreateColorTexture = CreateColorTexture;
  m->GetGroupCount = GetGroupCount;
  m->GetTextureCount = GetTextureCount;
  m->SetGroupVisible = SetGroupVisible;
  m->ReleaseAllTextures = ReleaseAllTextures;
  m->ReloadAllTextures = ReloadAllTextures;
  m->DeleteAllGroups = DeleteAllGroups;
  m->LoadSprite = lamintra::LoadSprite;
  m->SetSpriteVisible = lamintra::SetSpriteVisible;
  m->SetSpritePosition = lamintra::SetSpritePosition;
  m->DrawLayers = lamintra::DrawLayers;
  m->AddSprite = lamintra::AddSprite;
  m->SetSpriteCenter = lamintra::SetSpriteCenter;
  m->SetSpriteRotation = lamintra::SetSpriteRotation;
  m->SetSpriteColor = lamintra::SetSpriteColor;
  m->CreateBlankTexture = CreateBlankTexture;
  m->LoadTextureFile = LoadTextureFile;
  m->SetDevice = SetDevice;
  m->DrawFullTexture = lamintra::DrawFullTexture;
  m->loadTexture = loadTexture;
  m->sprite = sprite;
  return m;
}

// Frees only the record. Groups, textures and sprites have to go first through DeleteAllGroups,
// which needs the record to reach them.
void DeleteLayerManager(LayerManager* manager) { free(manager); }
