// Pickwen: selection menus. A ring of choices, a cursor moved by input codes, and a decide
// code that reports the current choice's key. Choices are shown by items: sprites of
// Pickwen's hidden layer group "PW", message windows or message frames. Every slot takes the
// record first.
#pragma once

#include "Lamintra.h"
#include "Quillet.h"

// Input codes of HandleInput.
enum : int { kPickNext = 6, kPickPrevious = 7, kPickDecide = 8 };

// Item kinds and modes.
enum : int {
  kItemSprite = 3,       // a LayerSprite of the group "PW"
  kItemWindow = 4,       // a MessageWindow; any other kind: a MessageFrame
  kItemNotCurrent = 0,   // drawn only while its choice is not current
  kItemCurrent = 1,      // drawn only while its choice is current; any other mode: always
};

struct ChoiceItem {
  int32_t mode;
  int32_t kind;
  void* target;  // the sprite, window or frame shown; NULL when the id was not found
  int32_t key;
  int32_t xOverride, yOverride;  // drawing position; negative: the choice's x or y
  ChoiceItem* next;
};

// A node of the circular, doubly linked ring of choices, in the order added.
struct Choice {
  int32_t x, y;
  RECT rect;  // as given to AddChoice; not read
  int32_t key;
  ChoiceItem* items;  // in the order added
  Choice* next;
  Choice* prev;
};

struct PWManager {
  void (*AddChoice)(PWManager* self, int key, int x, int y, RECT rect);
  int (*AddChoiceItem)(PWManager* self, int choiceKey, int itemKey, int mode, int kind,
                       int targetId);
  void (*HandleInput)(PWManager* self, int code);
  int (*TakeResult)(PWManager* self);
  int (*SetItemText)(PWManager* self, int choiceKey, int itemKey, const char* text);
  int (*SetItemSprite)(PWManager* self, int choiceKey, int itemKey, int spriteId);
  int (*SetItemMode)(PWManager* self, int choiceKey, int itemKey, int mode, int kind);
  void (*SetActive)(PWManager* self, int active);
  void (*DrawChoices)(PWManager* self);
  void (*AddChoiceFrame)(PWManager* self, int id, const char* path, RECT textArea);
  int (*AddChoiceWindow)(PWManager* self, int id, int x, int y, int width, int height);
  void (*DeleteAllChoices)(PWManager* self);
  void (*SetItemPosition)(PWManager* self, int choiceKey, int itemKey, int x, int y);

  int32_t active;  // drawn when non-zero
  LayerManager* layers;
  QLManager* messages;
  ID3DXSprite* sprite;       // lent by the game
  IDirect3DDevice9* device;  // lent by the game
  int32_t cursor;  // 1-based position of the current choice, -1 when none
  int32_t result;  // key of the decided choice, -1 when none
  int32_t choiceCount;
  Choice* ring;     // the first choice, NULL when empty
  Choice* current;
  LayerGroup* group;  // the hidden layer group "PW"
};

WIN_EXTERN_C_BEGIN
// A new inactive menu; adds the hidden layer group "PW" (priority 0xFFFFFFFF) to layers.
// NULL, after a box, when the record cannot be allocated.
PWManager* CreatePWManager(LayerManager* layers, QLManager* messages, ID3DXSprite* sprite,
                           IDirect3DDevice9* device);
// Frees the choices and their items, deletes the group "PW" and frees the record.
void DeletePWManager(PWManager* manager);
WIN_EXTERN_C_END
