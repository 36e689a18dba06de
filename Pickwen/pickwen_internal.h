// Pickwen's private helpers: the group "PW" and item targets, checked against the other
// libraries' lists before use, because scripts can delete them under the menu.
#pragma once

#include "Pickwen.h"

namespace pickwen {

extern const char kGroupName[];  // "PW"

// Pickwen's layer group: the cached one while it is still in the layer list, else the
// first group named "PW" (a script may have deleted and re-added it), else NULL.
LayerGroup* Group(PWManager* self);
// The item's target while it is still in its list (the group's sprites, the message
// windows or frames); NULL once its owner has freed it.
void* LiveTarget(PWManager* self, const ChoiceItem* item);
// The first target of the kind with that id, NULL when there is none. Window and frame
// ids are 8-bit, so an id above 255 finds nothing.
void* FindTarget(PWManager* self, int kind, int id);

// Drawing (draw.cpp).
void DrawChoices(PWManager* self);

}  // namespace pickwen
