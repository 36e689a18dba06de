// Quillet: message windows. Frame images with a text area, and text textures rendered from
// GDI glyphs drawn over them. Ids are 8-bit: only the low byte of an id argument counts.
// Every slot takes the record first.
#pragma once

#include "LayerTypes.h"

struct QLManager {
  void (*SetWindowPosition)(QLManager* self, int id, int x, int y);
  void (*PrintText)(QLManager* self, int id, const char* text);
  void (*AddFrame)(QLManager* self, int id, const char* path, RECT textArea);
  int (*AddWindow)(QLManager* self, int id, int frameId, int x, int y);
  void (*SetWindowVisible)(QLManager* self, int id, uint8_t visible);
  void (*DrawWindows)(QLManager* self);
  void (*DeleteWindow)(QLManager* self, int id);
  void (*DeleteFrame)(QLManager* self, int id);
  void (*SetFont)(QLManager* self, uint32_t height, const char* face, D3DCOLOR color);
  int (*AddPlainWindow)(QLManager* self, int id, int x, int y, int width, int height);
  void (*DeleteAll)(QLManager* self);
  void (*ClearWindow)(QLManager* self, int id);

  D3DCOLOR fillColor;  // clears a window's texture: 0, transparent black
  MessageFrame* frames;    // in the order added
  MessageWindow* windows;  // in the order added, drawn in that order
  ID3DXSprite* sprite;       // lent by the game
  IDirect3DDevice9* device;  // lent by the game
  HFONT font;
  HGDIOBJ savedFont;  // what dc held before PrintText selected font
  D3DCOLOR textColor;
  HDC dc;  // the game window's
  LoadTextureFn loadTexture;

  MessageFrame* (*FindFrame)(QLManager* self, int id);
};

WIN_EXTERN_C_BEGIN
// A new record with the game window's device context and the default font (height 20,
// "MS ゴシック", white); NULL when memory runs out.
QLManager* CreateQLManager(LoadTextureFn loadTexture, ID3DXSprite* sprite,
                           IDirect3DDevice9* device, HWND window);
// Deletes the font, gives the device context back and frees the record. Frames and windows
// are not freed: callers clear them with DeleteAll first.
void DeleteQLManager(QLManager* manager, HWND window);
WIN_EXTERN_C_END
