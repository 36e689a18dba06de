// Cursor and icon handles: the system arrow and application icon, and images read from
// .cur/.ico files, put on the SDL window.
#include <SDL.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "icofile.h"
#include "user.h"

namespace plat::user {
namespace {

// The system metrics behind LR_DEFAULTSIZE and cursors: 32 x 32.
constexpr int kSystemIconSize = 32;
constexpr int kSystemCursorSize = 32;
constexpr WORD kIdArrow = 32512;
constexpr WORD kIdApplication = 32512;

enum class Kind { SystemArrow, ApplicationIcon, FileIcon, FileCursor };

struct Icon {
  HICON__ handle{};
  Kind kind;
  SDL_Surface* surface = nullptr;  // file images
  SDL_Cursor* cursor = nullptr;    // made on first use
  int hotX = 0, hotY = 0;
  bool shared = false;
  std::string key;  // shared images: path, type and size
};

// Shared images live as long as the process: the table gives their records back when it
// goes at exit. Their SDL cursors are SDL's to free (SDL_Quit frees every cursor).
struct IconTable : std::vector<Icon*> {
  ~IconTable() {
    for (Icon* i : *this)
      if (i->shared) {
        if (i->surface) SDL_FreeSurface(i->surface);
        delete i;
      }
  }
};

std::mutex g_iconLock;
IconTable g_icons;

Icon* FindIcon(HICON h) {
  for (Icon* i : g_icons)
    if (&i->handle == h) return i;
  return nullptr;
}

Icon* SystemIcon(Kind kind) {
  std::lock_guard<std::mutex> lock(g_iconLock);
  for (Icon* i : g_icons)
    if (i->kind == kind) return i;
  Icon* i = new Icon;
  i->kind = kind;
  i->shared = true;
  g_icons.push_back(i);
  return i;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>* out, std::string* why) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) {
    *why = strerror(errno);
    return false;
  }
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
    out->insert(out->end(), buf, buf + n);
    if (out->size() > (16u << 20)) {
      fclose(f);
      *why = "file too large";
      return false;
    }
  }
  fclose(f);
  return true;
}

HICON LoadFile(const char* call, const char* gamePath, bool cursor, int cx, int cy, bool shared) {
  if (!gamePath || IS_INTRESOURCE(gamePath)) {
    LogFailure(call, "no file name");
    return nullptr;
  }
  std::string path = HostPath(gamePath);
  std::string key = path + (cursor ? "|c|" : "|i|") + std::to_string(cx) + "x" + std::to_string(cy);
  if (shared) {
    std::lock_guard<std::mutex> lock(g_iconLock);
    for (Icon* i : g_icons)
      if (i->shared && i->key == key) return &i->handle;
  }
  std::vector<uint8_t> bytes;
  std::string why;
  IconImage image;
  if (!ReadFile(path, &bytes, &why) || !DecodeIconFile(bytes, cx, cy, &image, &why)) {
    LogFailure(call, "%s: %s", path.c_str(), why.c_str());
    return nullptr;
  }
  Icon* i = new Icon;
  i->kind = cursor ? Kind::FileCursor : Kind::FileIcon;
  i->surface = image.surface;
  i->hotX = image.hotX;
  i->hotY = image.hotY;
  i->shared = shared;
  i->key = key;
  std::lock_guard<std::mutex> lock(g_iconLock);
  g_icons.push_back(i);
  return &i->handle;
}

SDL_Cursor* CursorOf(Icon* i) {
  if (i->cursor) return i->cursor;
  // Without a display there is no pointer to show.
  if (!EnsureVideo() || Headless()) return nullptr;
  if (i->kind == Kind::SystemArrow)
    i->cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  else if (i->surface)
    i->cursor = SDL_CreateColorCursor(i->surface, i->hotX, i->hotY);
  if (!i->cursor) LogFailure("SetCursor", "SDL cannot make the cursor: %s", SDL_GetError());
  return i->cursor;
}

void Free(Icon* i) {
  if (i->cursor) {
    if (SDL_GetCursor() == i->cursor) SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_FreeCursor(i->cursor);
  }
  if (i->surface) SDL_FreeSurface(i->surface);
  delete i;
}

BOOL Destroy(HICON h) {
  std::lock_guard<std::mutex> lock(g_iconLock);
  Icon* i = FindIcon(h);
  if (!i) return FALSE;
  if (i->shared) return TRUE;  // shared images live as long as the process
  std::erase(g_icons, i);
  Free(i);
  return TRUE;
}

}  // namespace

void ApplyIcon(Window* w, HICON icon) {
  std::lock_guard<std::mutex> lock(g_iconLock);
  Icon* i = FindIcon(icon);
  // The application icon is SDL's default one: nothing to set.
  if (i && i->surface && w->sdl) SDL_SetWindowIcon(w->sdl, i->surface);
}

void ApplyCursor(HCURSOR cursor) {
  std::lock_guard<std::mutex> lock(g_iconLock);
  Icon* i = FindIcon(cursor);
  if (!i) return;  // a class without a cursor leaves the current one
  if (SDL_Cursor* c = CursorOf(i)) SDL_SetCursor(c);
}

}  // namespace plat::user

using plat::LogFailure;
using namespace plat::user;

extern "C" {

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (instance || !IS_INTRESOURCE(name) ||
      static_cast<WORD>(reinterpret_cast<uintptr_t>(name)) != kIdArrow) {
    LogFailure("LoadCursorA", "only the system arrow cursor is available");
    return nullptr;
  }
  return &SystemIcon(Kind::SystemArrow)->handle;
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
  if (instance || !IS_INTRESOURCE(name) ||
      static_cast<WORD>(reinterpret_cast<uintptr_t>(name)) != kIdApplication) {
    LogFailure("LoadIconA", "only the application icon is available");
    return nullptr;
  }
  return &SystemIcon(Kind::ApplicationIcon)->handle;
}

HCURSOR WINAPI LoadCursorFromFileA(LPCSTR fileName) {
  return LoadFile("LoadCursorFromFileA", fileName, true, kSystemCursorSize, kSystemCursorSize,
                  false);
}

HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  const UINT known = LR_LOADFROMFILE | LR_DEFAULTSIZE | LR_SHARED;
  if (flags & ~known) {
    LogFailure("LoadImageA", "flags 0x%x are not supported", flags & ~known);
    return nullptr;
  }
  if (!(flags & LR_LOADFROMFILE)) {
    LogFailure("LoadImageA", "images from resources are not supported; use LR_LOADFROMFILE");
    return nullptr;
  }
  if (type != IMAGE_ICON && type != IMAGE_CURSOR) {
    LogFailure("LoadImageA", "image type %u is not supported", type);
    return nullptr;
  }
  if (cx < 0 || cy < 0) {
    LogFailure("LoadImageA", "negative size");
    return nullptr;
  }
  // A zero width or height is the system size with LR_DEFAULTSIZE, else the image's own.
  int size = type == IMAGE_ICON ? kSystemIconSize : kSystemCursorSize;
  if (flags & LR_DEFAULTSIZE) {
    if (cx == 0) cx = size;
    if (cy == 0) cy = size;
  }
  return LoadFile("LoadImageA", name, type == IMAGE_CURSOR, cx, cy, (flags & LR_SHARED) != 0);
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  static HCURSOR current = nullptr;
  HCURSOR previous = current;
  current = cursor;
  if (cursor) {
    ApplyCursor(cursor);
  } else if (plat::user::EnsureVideo()) {
    SDL_ShowCursor(SDL_DISABLE);
    return previous;
  }
  if (plat::user::EnsureVideo()) SDL_ShowCursor(SDL_ENABLE);
  return previous;
}

BOOL WINAPI DestroyIcon(HICON icon) { return Destroy(icon); }

BOOL WINAPI DestroyCursor(HCURSOR cursor) { return Destroy(cursor); }

}  // extern "C"
