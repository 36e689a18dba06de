// Pickwen: drawing the menu.
#include "pickwen_internal.h"

namespace pickwen {
namespace {

void DrawItem(PWManager* self, const Choice* c, const ChoiceItem* item) {
  void* target = LiveTarget(self, item);
  if (!target) return;  // not found, or freed by its owner since
  // A negative override falls back to the choice's own coordinate, each axis separately: a choice
  // at 100, 50 with overrides 90, -1 draws at 90, 50.
  const float x = float(item->xOverride < 0 ? c->x : item->xOverride);
  const float y = float(item->yOverride < 0 ? c->y : item->yOverride);
  if (item->kind == kItemSprite) {
    auto* s = static_cast<LayerSprite*>(target);
    if (!s->texture) return;
    D3DXVECTOR2 at(x, y);
    self->sprite->Draw(s->texture, &s->src, nullptr, nullptr, 0.0f, &at, 0xFFFFFFFF);
  } else if (item->kind == kItemWindow) {
    auto* w = static_cast<MessageWindow*>(target);
    if (!w->texture) return;
    D3DXVECTOR2 at(x, y);
    self->sprite->Draw(w->texture, nullptr, nullptr, nullptr, 0.0f, &at, 0xFFFFFFFF);
  } else {
    auto* f = static_cast<MessageFrame*>(target);
    if (!f->texture) return;
    // A frame ignores the overrides and is shifted so that its text area starts at the choice:
    // position 100, 80 with left 2 and top 3 gives 98, 77.
    D3DXVECTOR2 at(float(c->x - f->textArea.left), float(c->y - f->textArea.top));
    self->sprite->Draw(f->texture, nullptr, nullptr, nullptr, 0.0f, &at, 0xFFFFFFFF);
  }
}

}  // namespace

void DrawChoices(PWManager* self) {
  if (!self->active || !self->sprite) return;
  self->sprite->Begin();
  if (Choice* c = self->ring) {
    do {
      // While nothing has been selected current is null, so each choice counts as not current and
      // its kItemCurrent items stay hidden.
      const bool current = c == self->current;
      for (const ChoiceItem* item = c->items; item; item = item->next)
        if (current ? item->mode != kItemNotCurrent : item->mode != kItemCurrent)
          DrawItem(self, c, item);
      c = c->next;
    } while (c != self->ring);
  }
  self->sprite->End();
}

}  // namespace pickwen
