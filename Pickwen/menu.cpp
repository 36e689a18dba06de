// Pickwen: the record, the ring of choices and their items, and the cursor.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "pickwen_internal.h"

namespace pickwen {

const char kGroupName[] = "PW";

LayerGroup* Group(PWManager* self) {
  if (!self->layers) return nullptr;
  for (LayerGroup* g = self->layers->groups; g; g = g->next)
    if (g == self->group) return g;
  // Cleared before the search by name, so that a failed search leaves no dangling pointer in the
  // cache.
  self->group = nullptr;
  for (LayerGroup* g = self->layers->groups; g; g = g->next)
    if (strcmp(g->name, kGroupName) == 0) return self->group = g;
  return nullptr;
}

void* FindTarget(PWManager* self, int kind, int id) {
  if (kind == kItemSprite) {
    LayerGroup* g = Group(self);
    for (LayerSprite* s = g ? g->sprites : nullptr; s; s = s->next)
      if (s->id == uint32_t(id)) return s;
    return nullptr;
  }
  if (!self->messages) return nullptr;
  if (kind == kItemWindow) {
    for (MessageWindow* w = self->messages->windows; w; w = w->next)
      if (w->id == id) return w;
    return nullptr;
  }
  for (MessageFrame* f = self->messages->frames; f; f = f->next)
    if (f->id == id) return f;
  return nullptr;
}

// Compares addresses only and does not read through item->target, which may already be freed. The
// list searched follows item->kind, so a caller may cast the result by that same kind.
void* LiveTarget(PWManager* self, const ChoiceItem* item) {
  if (!item->target) return nullptr;
  if (item->kind == kItemSprite) {
    LayerGroup* g = Group(self);
    for (LayerSprite* s = g ? g->sprites : nullptr; s; s = s->next)
      if (s == item->target) return s;
    return nullptr;
  }
  if (!self->messages) return nullptr;
  if (item->kind == kItemWindow) {
    for (MessageWindow* w = self->messages->windows; w; w = w->next)
      if (w == item->target) return w;
    return nullptr;
  }
  for (MessageFrame* f = self->messages->frames; f; f = f->next)
    if (f == item->target) return f;
  return nullptr;
}

namespace {

// Walks the ring once from its first choice; the first with the key.
Choice* FindChoice(PWManager* self, int key) {
  Choice* c = self->ring;
  if (!c) return nullptr;
  do {
    if (c->key == key) return c;
    c = c->next;
  } while (c != self->ring);
  return nullptr;
}

// Accepts a null choice, so callers can pass FindChoice's result straight in and get NULL for a
// missing choice or item alike.
ChoiceItem* FindItem(Choice* choice, int key) {
  for (ChoiceItem* i = choice ? choice->items : nullptr; i; i = i->next)
    if (i->key == key) return i;
  return nullptr;
}

// Appends at the end of the ring without moving the cursor. Repeated keys are accepted, and
// FindChoice then returns the earliest one.
void AddChoice(PWManager* self, int key, int x, int y, RECT rect) {
  auto* c = static_cast<Choice*>(calloc(1, sizeof(Choice)));
  if (!c) {
    fprintf(stderr, "Pickwen: out of memory for choice\n");
    return;
  }
  c->x = x;
  c->y = y;
  c->rect = rect;
  c->key = key;
  if (!self->ring) {
    // A lone choice is its own neighbour, so next and prev are not null while the ring is closed
    // and cursor moves need no check.
    c->next = c->prev = c;
    self->ring = c;
  } else {
    Choice* last = self->ring->prev;
    c->prev = last;
    c->next = self->ring;
    last->next = c;
    self->ring->prev = c;
  }
  self->choiceCount++;
}

// The id is resolved to a pointer once, here. An item whose target does not exist yet is still
// added and returns 1, but it stays undrawn even if the target is created later, unless
// SetItemSprite resolves it again.
int AddChoiceItem(PWManager* self, int choiceKey, int itemKey, int mode, int kind, int targetId) {
  Choice* c = FindChoice(self, choiceKey);
  if (!c) return 0;
  auto* item = static_cast<ChoiceItem*>(calloc(1, sizeof(ChoiceItem)));
  if (!item) {
    fprintf(stderr, "Pickwen: out of memory for choice item\n");
    return 0;
  }
  item->mode = mode;
  item->kind = kind;
  item->key = itemKey;
  item->xOverride = item->yOverride = -1;
  item->target = FindTarget(self, kind, targetId);
  // Walks the links rather than the nodes, so an empty list needs no special case. List order is
  // also drawing order: later items cover earlier ones.
  ChoiceItem** link = &c->items;
  while (*link) link = &(*link)->next;
  *link = item;
  return 1;
}

// An empty ring has nothing to move to or decide.
void HandleInput(PWManager* self, int code) {
  if (self->choiceCount <= 0 || !self->ring) return;
  switch (code) {
    case kPickNext:
      // The cursor counts from 1 and moves in step with current; -1 means nothing is selected.
      // After a decision current still points at the old choice, so the cursor must be tested too
      // for the next move to start at the first choice.
      if (self->cursor < 0 || !self->current) {
        self->current = self->ring;
        self->cursor = 1;
      } else {
        self->current = self->current->next;
        // The ring wraps current by itself, but the number must be wrapped by hand: with three
        // choices, 3 becomes 4 and then 1.
        if (++self->cursor > self->choiceCount) self->cursor = 1;
      }
      break;
    case kPickPrevious:
      if (self->cursor < 0 || !self->current) {
        // Moving back from no selection starts at the last choice, which is the first one's prev.
        self->current = self->ring->prev;
        self->cursor = self->choiceCount;
      } else {
        self->current = self->current->prev;
        if (--self->cursor < 1) self->cursor = self->choiceCount;
      }
      break;
    case kPickDecide:
      // Deciding needs a selection. It stores the key for TakeResult and deactivates the menu, so
      // DrawChoices draws nothing until SetActive is called again.
      if (self->cursor != -1 && self->current) {
        self->result = self->current->key;
        self->active = 0;
        self->cursor = -1;
      }
      break;
    default:
      break;
  }
}

// Hands out a decision once: reading resets it to -1, the value for no decision, so a second call
// does not report it again.
int TakeResult(PWManager* self) {
  int r = self->result;
  self->result = -1;
  return r;
}

// Returns 0 for no such item and -1 for an item that is not a window. A window its owner has freed
// still gives 1, with nothing printed.
int SetItemText(PWManager* self, int choiceKey, int itemKey, const char* text) {
  ChoiceItem* item = FindItem(FindChoice(self, choiceKey), itemKey);
  if (!item) return 0;
  if (item->kind != kItemWindow) return -1;
  auto* w = static_cast<MessageWindow*>(LiveTarget(self, item));
  if (w) self->messages->PrintText(self->messages, w->id, text);
  return 1;
}

int SetItemSprite(PWManager* self, int choiceKey, int itemKey, int spriteId) {
  ChoiceItem* item = FindItem(FindChoice(self, choiceKey), itemKey);
  if (!item) return 0;
  if (item->kind != kItemSprite) return -1;
  // An unknown sprite id leaves the old target in place, and the call still returns 1.
  if (void* s = FindTarget(self, kItemSprite, spriteId)) item->target = s;
  return 1;
}

int SetItemMode(PWManager* self, int choiceKey, int itemKey, int mode, int kind) {
  ChoiceItem* item = FindItem(FindChoice(self, choiceKey), itemKey);
  if (!item) return 0;
  item->mode = mode;
  item->kind = kind;
  return 1;
}

void SetActive(PWManager* self, int active) { self->active = active; }

void AddChoiceFrame(PWManager* self, int id, const char* path, RECT textArea) {
  if (self->messages) self->messages->AddFrame(self->messages, id, path, textArea);
}

int AddChoiceWindow(PWManager* self, int id, int x, int y, int width, int height) {
  if (!self->messages || !self->messages->AddPlainWindow(self->messages, id, x, y, width, height))
    return 0;
  // The new window is taken to be the last in the list, so this depends on AddPlainWindow
  // appending.
  MessageWindow* w = self->messages->windows;
  while (w && w->next) w = w->next;
  if (w) w->visible = 0;  // only Pickwen draws it
  return 1;
}

// Frees the choices and items but not their targets, which belong to the other libraries. The
// active flag and an untaken result are left as they are.
void DeleteAllChoices(PWManager* self) {
  Choice* c = self->ring;
  // Without this cut the loop below would come back round to the first choice after it was freed.
  if (c) c->prev->next = nullptr;  // open the ring
  while (c) {
    Choice* next = c->next;
    for (ChoiceItem* i = c->items; i;) {
      ChoiceItem* n = i->next;
      free(i);
      i = n;
    }
    free(c);
    c = next;
  }
  self->ring = nullptr;
  self->current = nullptr;
  self->choiceCount = 0;
  self->cursor = -1;
}

// Unlike the other item setters, this goes on past a choice that has the key but lacks the item,
// so with repeated choice keys it can reach a later one.
void SetItemPosition(PWManager* self, int choiceKey, int itemKey, int x, int y) {
  Choice* c = self->ring;
  if (!c) return;
  do {
    if (c->key == choiceKey)
      if (ChoiceItem* item = FindItem(c, itemKey)) {
        item->xOverride = x;
        item->yOverride = y;
        return;
      }
    c = c->next;
  } while (c != self->ring);
}

}  // namespace
}  // namespace pickwen

using namespace pickwen;

PWManager* CreatePWManager(LayerManager* layers, QLManager* messages, ID3DXSprite* sprite,
                           IDirect3DDevice9* device) {
  auto* m = static_cast<PWManager*>(calloc(1, sizeof(PWManager)));
  if (!m) {
    MessageBoxA(nullptr, "FAILED_CreatePWManager", "PW_System", MB_OK);
    return nullptr;
  }
  m->AddChoice = AddChoice;
  m->AddChoiceItem = AddChoiceItem;
  m->HandleInput = HandleInput;
  m->TakeResult = TakeResult;
  m->SetItemText = SetItemText;
  m->SetItemSprite = SetItemSprite;
  m->SetItemMode = SetItemMode;
  m->SetActive = SetActive;
  m->DrawChoices = pickwen::DrawChoices;
  m->AddChoiceFrame = AddChoiceFrame;
  m->AddChoiceWindow = AddChoiceWindow;
  m->DeleteAllChoices = DeleteAllChoices;
  m->SetItemPosition = SetItemPosition;
  m->active = 0;
  m->layers = layers;
  m->messages = messages;
  m->sprite = sprite;
  m->device = device;
  m->cursor = -1;
  m->result = -1;
  if (layers) {
    m->group = layers->AddGroup(layers, 0xFFFFFFFFu, kGroupName);
    if (m->group) m->group->visible = 0;  // Lamintra never draws it
  }
  return m;
}

void DeletePWManager(PWManager* manager) {
  if (!manager) return;
  // The layer manager must still be alive here, because the group is deleted through it; delete
  // the menu before the layers.
  manager->DeleteAllChoices(manager);
  if (manager->layers) manager->layers->DeleteGroup(manager->layers, kGroupName);
  free(manager);
}
