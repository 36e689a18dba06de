// Device contexts and font objects: GetDC/ReleaseDC, CreateFont, SelectObject, DeleteObject.
// A device context here is a memory object that remembers its window and selected font.
#include <cstring>
#include <unordered_set>

#include "gdi_internal.h"
#include "plat.h"

namespace plat::gdi {
namespace {

// Handles are the objects' addresses; only those in these sets are live.
std::unordered_set<const void*>& LiveFonts() {
  static std::unordered_set<const void*> live;
  return live;
}
std::unordered_set<const void*>& LiveDCs() {
  static std::unordered_set<const void*> live;
  return live;
}

void Deselect(Font* font) {
  if (font) --font->selectedIn;
}

// Takes the font out of the unique_ptr: from here on it lives until DeleteObject frees it. Null,
// from a MakeFont that failed, passes through as a null handle and is not registered.
HFONT Register(std::unique_ptr<Font> font) {
  if (!font) return nullptr;
  Font* f = font.release();
  LiveFonts().insert(f);
  return reinterpret_cast<HFONT>(f);
}

}  // namespace

std::recursive_mutex& Lock() {
  static std::recursive_mutex m;
  return m;
}

// The handle is looked up by address and not dereferenced, so one that is not in the set, such as
// a device context passed as a font, gives null instead of a bad read.
Font* LiveFont(HGDIOBJ h) {
  return h && LiveFonts().count(h) ? static_cast<Font*>(h) : nullptr;
}

DeviceContext* LiveDC(HDC h) {
  return h && LiveDCs().count(h) ? reinterpret_cast<DeviceContext*>(h) : nullptr;
}

Font* SystemFont() {
  // The initialiser runs once, on the first call. A failure is kept too: font stays null and later
  // contexts start with none selected.
  static Font* font = [] {
    LOGFONTA lf{};
    lf.lfHeight = 16;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    strcpy(lf.lfFaceName, "System");
    std::unique_ptr<Font> f = MakeFont(lf, "GetDC");
    if (f) f->stock = true;
    return reinterpret_cast<Font*>(Register(std::move(f)));
  }();
  return font;
}

}  // namespace plat::gdi

using namespace plat::gdi;

WIN_EXTERN_C_BEGIN

HDC WINAPI GetDC(HWND hWnd) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  auto* dc = new DeviceContext;
  dc->window = hWnd;
  dc->font = SystemFont();
  // Each context counts once for the font it holds, the stock font included; SelectObject and
  // ReleaseDC take the count back.
  if (dc->font) ++dc->font->selectedIn;
  LiveDCs().insert(dc);
  return reinterpret_cast<HDC>(dc);
}

int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  DeviceContext* dc = LiveDC(hDC);
  if (!dc || dc->window != hWnd) {
    plat::LogFailure("ReleaseDC", "%s", dc ? "the context belongs to another window"
                                          : "not a device context");
    return 0;
  }
  // Has to happen while dc still holds the font pointer. With the count left up, DeleteObject
  // would go on refusing the font.
  Deselect(dc->font);
  LiveDCs().erase(dc);
  delete dc;
  return 1;
}

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf) {
  if (!lplf) {
    plat::LogFailure("CreateFontIndirectA", "null LOGFONT");
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(Lock());
  return Register(MakeFont(*lplf, "CreateFontIndirectA"));
}

HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation,
                         int cWeight, DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut,
                         DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                         DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName) {
  LOGFONTA lf{};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  lf.lfItalic = BYTE(bItalic != 0);
  lf.lfUnderline = BYTE(bUnderline != 0);
  lf.lfStrikeOut = BYTE(bStrikeOut != 0);
  // Tested before the casts below, which keep only the low byte: 0x180 would turn into 0x80,
  // SHIFTJIS_CHARSET, and pass as a valid request.
  if (iCharSet > 0xFF || iOutPrecision > 0xFF || iClipPrecision > 0xFF || iQuality > 0xFF ||
      iPitchAndFamily > 0xFF) {
    plat::LogFailure("CreateFontA", "a byte-sized argument is out of range");
    return nullptr;
  }
  lf.lfCharSet = BYTE(iCharSet);
  lf.lfOutPrecision = BYTE(iOutPrecision);
  lf.lfClipPrecision = BYTE(iClipPrecision);
  lf.lfQuality = BYTE(iQuality);
  lf.lfPitchAndFamily = BYTE(iPitchAndFamily);
  if (pszFaceName) {
    // At most 31 bytes, never half of a two-byte character.
    size_t n = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(pszFaceName);
    // After fifteen two-byte characters n is 30; a sixteenth would make 32 and ends the loop,
    // while a single byte still fits at 31. lf starts zeroed, so a terminator follows the copied
    // bytes.
    while (s[n]) {
      // A lead byte right before the terminator counts as one byte, so n does not step past the
      // end of the string.
      size_t len = plat::IsCp932LeadByte(s[n]) && s[n + 1] ? 2 : 1;
      if (n + len > LF_FACESIZE - 1) break;
      n += len;
    }
    memcpy(lf.lfFaceName, pszFaceName, n);
  }
  std::lock_guard<std::recursive_mutex> lock(Lock());
  return Register(MakeFont(lf, "CreateFontA"));
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  DeviceContext* dc = LiveDC(hdc);
  Font* font = LiveFont(h);
  if (!dc || !font) {
    // A null font, when no font exists, is the font that could not be made: already said.
    if (!dc || h || !NoFontInstalled())
      plat::LogFailure("SelectObject", "%s", !dc ? "not a device context" : "not a font");
    return nullptr;
  }
  Font* previous = dc->font;
  // Counting up before down takes a font selected again over itself from 1 to 2 and back to 1,
  // without passing 0.
  ++font->selectedIn;
  Deselect(previous);
  dc->font = font;
  return previous;
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  Font* font = LiveFont(ho);
  if (!font) {
    plat::LogFailure("DeleteObject", "not a live GDI object");
    return FALSE;
  }
  if (font->stock) return TRUE;  // stock objects are never deleted
  if (font->selectedIn > 0) {
    plat::LogFailure("DeleteObject", "the font is selected into a device context");
    return FALSE;
  }
  // Unregistered before it is freed, so LiveFont stops accepting the handle. The rendered glyphs
  // sit in a shared cache and can outlive the font.
  LiveFonts().erase(font);
  delete font;
  return TRUE;
}

WIN_EXTERN_C_END
