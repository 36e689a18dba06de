// Quillet: the record, its frames, windows and font, and drawing.
#include <stdio.h>
#include <stdlib.h>

#include "LayerText.h"
#include "quillet_internal.h"

namespace quillet {

void Box(const char* text, const char* caption) { MessageBoxA(nullptr, text, caption, MB_OK); }

namespace {
// One flag for each FontFault, shared by all managers in the process rather than kept in the
// record.
bool g_fontFaultShown[kFontFaults];
}  // namespace

void FontFaultBox(FontFault fault) {
  // Indexed by FontFault, so the texts must stay in the order of the enum.
  static const char* const kText[kFontFaults] = {"フォントの作成に失敗しました", "SelectObject_Error",
                                                 "GetTextMetrics_Error", "GetGlyphOutline_Error"};
  if (g_fontFaultShown[fault]) return;
  // Set before the box opens, because a message box runs its own message loop and a failure during
  // it would otherwise open another.
  g_fontFaultShown[fault] = true;
  Box(kText[fault], "");
}

void ForgetFontFaults() {
  for (bool& shown : g_fontFaultShown) shown = false;
}

namespace {

// Ids are compared as 8 bits, so 256 finds window 0. With duplicate ids the earliest added window
// wins; null when there is none.
MessageWindow* FindWindow(QLManager* self, int id) {
  for (MessageWindow* w = self->windows; w; w = w->next)
    if (w->id == uint8_t(id)) return w;
  return nullptr;
}

MessageFrame* FindFrame(QLManager* self, int id) {
  for (MessageFrame* f = self->frames; f; f = f->next)
    if (f->id == uint8_t(id)) return f;
  return nullptr;
}

// The smallest power of two, at least 2, not below n; 0 when n is beyond any texture.
int PowerOfTwoAtLeast(long n) {
  // Starting at 2 means that empty and negative extents also give 2; 257 climbs through 256 to
  // 512.
  long p = 2;
  while (p < n) {
    // Stops the doubling well before a 32-bit long could overflow. The resulting 0 is then refused
    // by CreateWindowTexture.
    if (p > (1L << 24)) return 0;
    p <<= 1;
  }
  return int(p);
}

int CreateWindowTexture(QLManager* self, IDirect3DTexture9** out, int width, int height) {
  *out = nullptr;
  // Preset so that a missing device or a size that is not positive ends in the same box as a call
  // the device rejects.
  HRESULT hr = D3DERR_INVALIDCALL;
  if (self->device && width > 0 && height > 0)
    hr = self->device->CreateTexture(UINT(width), UINT(height), 1, 0, D3DFMT_A8R8G8B8,
                                     D3DPOOL_MANAGED, out, nullptr);
  if (SUCCEEDED(hr)) return 1;
  *out = nullptr;
  // Other errors show nothing here; AppendWindow puts up its general box after any failure.
  if (hr == E_OUTOFMEMORY) Box("E_OUTOFMEMORY", "");
  else if (hr == D3DERR_OUTOFVIDEOMEMORY) Box("OUTOFVIDEOMEMORY", "");
  else if (hr == D3DERR_INVALIDCALL) Box("INVALIDCALL", "");
  return 0;
}

// Clears the window's texture to the fill colour and renders the text into it, in one lock
// of the texture, so that it is uploaded once per print. A null text only clears.
void FillAndRender(IDirect3DTexture9* texture, D3DCOLOR fill, int width, int height,
                   const char* text, HDC dc, int wrapWidth, D3DCOLOR color) {
  if (!texture) return;
  D3DSURFACE_DESC desc{};
  if (FAILED(texture->GetLevelDesc(0, &desc))) return;
  // The locked memory is only as large as the real texture, so the fill must not go by the sizes
  // passed in.
  if (width > int(desc.Width)) width = int(desc.Width);
  if (height > int(desc.Height)) height = int(desc.Height);
  D3DLOCKED_RECT lr{};
  if (FAILED(texture->LockRect(0, &lr, nullptr, D3DLOCK_DISCARD))) return;
  for (int y = 0; y < height; ++y) {
    // Rows are found by Pitch, which may be larger than the width times 4.
    auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch);
    for (int x = 0; x < width; ++x) row[x] = fill;
  }
  // Must run while the lock is held. It returns at once for a null text, which is how ClearWindow
  // leaves just the fill.
  RenderTextLocked(lr, width, int(desc.Height), text, dc, wrapWidth, color);
  texture->UnlockRect(0);
}

// Appends a window with a texture of w x h; 1, or 0 after the boxes.
int AppendWindow(QLManager* self, int id, MessageFrame* frame, int x, int y, int w, int h) {
  // The texture is made before the record and the list is touched last, so a failure leaves the
  // manager as it was.
  IDirect3DTexture9* texture = nullptr;
  if (!CreateWindowTexture(self, &texture, w, h)) {
    Box("CreateTexture", "FAILED");
    return 0;
  }
  auto* window = static_cast<MessageWindow*>(calloc(1, sizeof(MessageWindow)));
  if (!window) {
    // No window owns the texture yet, so it has to be released here.
    texture->Release();
    Box("CreateTexture", "FAILED");
    return 0;
  }
  window->x = x;
  window->y = y;
  window->texture = texture;
  window->frame = frame;
  window->id = uint8_t(id);
  window->visible = 1;
  window->texWidth = w;
  window->texHeight = h;
  // Walking the links instead of the nodes makes the empty list no special case. Appending
  // matters: list order decides both which window is drawn on top and which duplicate id is found.
  MessageWindow** link = &self->windows;
  while (*link) link = &(*link)->next;
  *link = window;
  return 1;
}

void SetWindowPosition(QLManager* self, int id, int x, int y) {
  if (MessageWindow* w = FindWindow(self, id)) {
    w->x = x;
    w->y = y;
  }
}

// Each print replaces the window's whole text. The font is selected only for the duration of the
// call.
void PrintText(QLManager* self, int id, const char* text) {
  MessageWindow* w = FindWindow(self, id);
  if (!w) return;
  HGDIOBJ previous = SelectObject(self->dc, self->font);
  // A failed selection does not stop the print: the text is rendered with whatever font the
  // context holds, and nothing is restored afterwards.
  if (!previous || previous == HGDI_ERROR) {
    FontFaultBox(kFontNotSelectable);
    previous = nullptr;
  }
  self->savedFont = previous;
  // A framed window wraps at the text area, since its texture may be wider: an area from 20 to 300
  // wraps at 280 in a texture of 512.
  const int wrap = w->frame ? int(w->frame->textArea.right - w->frame->textArea.left) : w->texWidth;
  FillAndRender(w->texture, self->fillColor, w->texWidth, w->texHeight, text, self->dc, wrap,
                self->textColor);
  // Putting the old font back leaves the manager's font unselected, so SetFont and DeleteQLManager
  // can delete it.
  if (self->savedFont) SelectObject(self->dc, self->savedFont);
}

void AddFrame(QLManager* self, int id, const char* path, RECT textArea) {
  auto* frame = static_cast<MessageFrame*>(calloc(1, sizeof(MessageFrame)));
  if (!frame) {
    fprintf(stderr, "Quillet: out of memory for frame\n");
    return;
  }
  frame->textArea = textArea;
  frame->id = uint8_t(id);
  MessageFrame** link = &self->frames;
  while (*link) link = &(*link)->next;
  *link = frame;
  // The frame is already linked, so a failed load leaves one without an image: windows can still
  // use its text area, and DrawWindows skips the picture.
  if (self->loadTexture) self->loadTexture(&frame->texture, path ? path : "");
}

// An unknown frame returns 0 without a box. Otherwise an area of 280 x 120 gets a texture of 512 x
// 128. The window only points at the frame, which stays owned by the manager's list.
int AddWindow(QLManager* self, int id, int frameId, int x, int y) {
  MessageFrame* frame = FindFrame(self, frameId);
  if (!frame) return 0;
  const int w = PowerOfTwoAtLeast(long(frame->textArea.right) - frame->textArea.left);
  const int h = PowerOfTwoAtLeast(long(frame->textArea.bottom) - frame->textArea.top);
  return AppendWindow(self, id, frame, x, y, w, h);
}

// The size is used as given, with no rounding to a power of two; zero or negative sides fail with
// the boxes.
int AddPlainWindow(QLManager* self, int id, int x, int y, int width, int height) {
  return AppendWindow(self, id, nullptr, x, y, width, height);
}

void SetWindowVisible(QLManager* self, int id, uint8_t visible) {
  if (MessageWindow* w = FindWindow(self, id)) w->visible = visible;
}

// Windows are drawn in list order, so later ones cover earlier ones, and each frame goes down
// before its own text.
void DrawWindows(QLManager* self) {
  if (!self->sprite) return;
  self->sprite->Begin();
  for (MessageWindow* w = self->windows; w; w = w->next) {
    if (!w->visible) continue;
    if (w->frame && w->frame->texture) {
      // x and y place the text area, not the frame: at x 100 with a left edge of 8, the image
      // starts at 92.
      D3DXVECTOR2 at(float(w->x - w->frame->textArea.left), float(w->y - w->frame->textArea.top));
      self->sprite->Draw(w->frame->texture, nullptr, nullptr, nullptr, 0.0f, &at, 0xFFFFFFFF);
    }
    if (w->texture) {
      D3DXVECTOR2 at(float(w->x), float(w->y));
      self->sprite->Draw(w->texture, nullptr, nullptr, nullptr, 0.0f, &at, 0xFFFFFFFF);
    }
  }
  self->sprite->End();
}

// Removes the first match only; a later window with the same id stays and is found from then on.
void DeleteWindow(QLManager* self, int id) {
  for (MessageWindow** link = &self->windows; *link; link = &(*link)->next) {
    MessageWindow* w = *link;
    if (w->id != uint8_t(id)) continue;
    *link = w->next;
    if (w->texture) w->texture->Release();
    free(w);
    return;
  }
}

// A window still on the frame keeps its text and becomes a plain window, never pointing at
// the freed frame.
void DeleteFrame(QLManager* self, int id) {
  for (MessageFrame** link = &self->frames; *link; link = &(*link)->next) {
    MessageFrame* f = *link;
    if (f->id != uint8_t(id)) continue;
    *link = f->next;
    // Compares pointers, not ids, so windows on another frame with the same id keep theirs. It has
    // to happen before the free.
    for (MessageWindow* w = self->windows; w; w = w->next)
      if (w->frame == f) w->frame = nullptr;
    if (f->texture) f->texture->Release();
    free(f);
    return;
  }
}

// Applies to later prints; text already in a texture is not redrawn.
void SetFont(QLManager* self, uint32_t height, const char* face, D3DCOLOR color) {
  self->textColor = color;
  char name[LF_FACESIZE];  // the face name from a script, cut to what a font can hold
  LayerCopyName(name, sizeof name, face);
  // The character width is half the height, so the default height of 20 asks for 10.
  HFONT font = CreateFontA(int(height), int(height / 2), 0, 0, 0, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, name);
  if (!font) FontFaultBox(kFontNotCreated);
  if (self->font) DeleteObject(self->font);
  // A failed creation stores null, the old font being gone already; PrintText then falls back to
  // the context's font.
  self->font = font;
}

void DeleteAll(QLManager* self) {
  for (MessageWindow* w = self->windows; w;) {
    // Read before the free, since the node is gone afterwards.
    MessageWindow* next = w->next;
    if (w->texture) w->texture->Release();
    free(w);
    w = next;
  }
  // Clearing the heads keeps the manager usable: new frames and windows can be added after this.
  self->windows = nullptr;
  for (MessageFrame* f = self->frames; f;) {
    MessageFrame* next = f->next;
    if (f->texture) f->texture->Release();
    free(f);
    f = next;
  }
  self->frames = nullptr;
}

void ClearWindow(QLManager* self, int id) {
  if (MessageWindow* w = FindWindow(self, id))
    FillAndRender(w->texture, self->fillColor, w->texWidth, w->texHeight, nullptr, self->dc, 0, 0);
}

}  // namespace
}  // namespace quillet

using namespace quillet;

// Returns null when memory runs out. The sprite, device and loader are stored as passed, with no
// reference added, so they must outlive their use by the manager.
QLManager* CreateQLManager(LoadTextureFn loadTexture, ID3DXSprite* sprite,
                           IDirect3DDevice9* device, HWND window) {
  auto* m = static_cast<QLManager*>(calloc(1, sizeof(QLManager)));
  if (!m) return nullptr;
  m->SetWindowPosition = SetWindowPosition;
  m->PrintText = PrintText;
  m->AddFrame = AddFrame;
  m->AddWindow = AddWindow;
  m->SetWindowVisible = SetWindowVisible;
  m->DrawWindows = DrawWindows;
  m->DeleteWindow = DeleteWindow;
  m->DeleteFrame = DeleteFrame;
  m->SetFont = SetFont;
  m->AddPlainWindow = AddPlainWindow;
  m->DeleteAll = DeleteAll;
  m->ClearWindow = ClearWindow;
  m->FindFrame = quillet::FindFrame;
  m->fillColor = 0;
  m->sprite = sprite;
  m->device = device;
  m->loadTexture = loadTexture;
  // Held for the manager's whole life, so DeleteQLManager must be given the same window to release
  // it.
  m->dc = GetDC(window);
  // Must come before SetFont, or a failure to create the default font could be silenced by an
  // earlier manager's flag.
  ForgetFontFaults();
  m->SetFont(m, 20, "MS ゴシック", 0xFFFFFFFF);
  return m;
}

// Windows and frames are not freed here, so DeleteAll has to be called first. A null manager is
// ignored.
void DeleteQLManager(QLManager* manager, HWND window) {
  if (!manager) return;
  if (manager->font) DeleteObject(manager->font);
  if (manager->dc) ReleaseDC(window, manager->dc);
  free(manager);
}
