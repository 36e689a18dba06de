// Stand-in for include/Pickwen.h while that header is being written: the selection
// manager's slots as the interpreter calls them. Used only when include/Pickwen.h does not
// exist.
#pragma once

#include "LayerTypes.h"

struct PWManager {
  int (*AddChoice)(PWManager* self, int key, int x, int y, RECT rect);
  int (*AddChoiceItem)(PWManager* self, int choiceKey, int itemKey, int mode, int kind, int id);
  void (*HandleInput)(PWManager* self, int code);
  int (*TakeResult)(PWManager* self);
  int (*SetItemText)(PWManager* self, int choiceKey, int itemKey, const char* text);
  int (*SetItemSprite)(PWManager* self, int choiceKey, int itemKey, int spriteId);
  int (*SetItemMode)(PWManager* self, int choiceKey, int itemKey, int mode, int kind);
  void (*SetActive)(PWManager* self, int active);
};
