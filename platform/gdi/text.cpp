// GetTextMetricsA and GetGlyphOutlineA for the font selected into a device context.
#include <cmath>
#include <cstring>
#include <list>
#include <map>
#include <tuple>

#include "gdi_internal.h"
#include "plat.h"

namespace plat::gdi {
namespace {

// A glyph cache starts over when its glyphs would hold more than this many bytes (about
// 2,500 glyphs of the message layer's 20-pixel font).
constexpr size_t kGlyphCacheBytes = size_t(1) << 20;
// Caches that no font holds any more are kept, the most recently made first, up to this
// many: a font made again for the next window finds its glyphs.
constexpr size_t kUnusedGlyphCaches = 8;
// What a glyph costs beside its bitmap: the image and the map's node.
constexpr size_t kGlyphOverhead = sizeof(GlyphImage) + 48;

// Face file, face index, em height and width in 1/64 pixel, bold, italic, ANSI.
using CacheKey = std::tuple<std::string, int, long, long, bool, bool, bool>;

CacheKey KeyOf(const Font& font) {
  const int weight = font.lf.lfWeight == FW_DONTCARE ? FW_NORMAL : font.lf.lfWeight;
  return CacheKey(font.choice.file, font.choice.index, std::lround(font.emPx * 64),
                  std::lround(font.emPxX * 64), weight >= FW_SEMIBOLD, font.lf.lfItalic != 0,
                  font.tm.tmCharSet == ANSI_CHARSET);
}

struct CacheRegistry {
  std::map<CacheKey, std::weak_ptr<GlyphCache>> byKey;
  std::list<std::shared_ptr<GlyphCache>> recent;  // keeps caches alive, newest first
};

CacheRegistry& Registry() {
  static CacheRegistry* r = new CacheRegistry;  // lives to the end of the process
  return *r;
}

bool IsIdentity(const MAT2* m) {
  return m->eM11.value == 1 && m->eM11.fract == 0 && m->eM12.value == 0 &&
         m->eM12.fract == 0 && m->eM21.value == 0 && m->eM21.fract == 0 &&
         m->eM22.value == 1 && m->eM22.fract == 0;
}

// The character a code names in the font's character set.
char32_t CharOf(const Font& font, UINT code) {
  if (code > 0xFFFF) return 0;
  if (font.tm.tmCharSet == ANSI_CHARSET) {
    if (code > 0xFF) return 0;
    // Code page 1252: Latin-1 with its own 0x80..0x9F row (0 where the code page has none).
    static const char16_t k80[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    return code >= 0x80 && code < 0xA0 ? k80[code - 0x80] : code;
  }
  // A lone lead byte or a pair whose first byte is no lead byte names nothing.
  if (code > 0xFF ? !IsCp932LeadByte(uint8_t(code >> 8)) : IsCp932LeadByte(uint8_t(code)))
    return 0;
  // The converter answers '?' for a two-byte code that has no mapping.
  char32_t ch = Cp932CharToUnicode(uint16_t(code));
  return ch == U'?' && code != '?' ? 0 : ch;
}

}  // namespace

std::shared_ptr<GlyphCache> GlyphCacheFor(const Font& font) {
  CacheRegistry& r = Registry();
  const CacheKey key = KeyOf(font);
  std::weak_ptr<GlyphCache>& slot = r.byKey[key];
  std::shared_ptr<GlyphCache> cache = slot.lock();
  if (!cache) {
    cache = std::make_shared<GlyphCache>();
    slot = cache;
  }
  // The newest at the front; beyond the few kept, a cache lives only as long as its fonts.
  r.recent.remove(cache);
  r.recent.push_front(cache);
  if (r.recent.size() > kUnusedGlyphCaches) r.recent.pop_back();
  for (auto it = r.byKey.begin(); it != r.byKey.end();)
    it = it->second.expired() ? r.byKey.erase(it) : std::next(it);
  return cache;
}

void DropUnusedGlyphCaches() {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  CacheRegistry& r = Registry();
  r.recent.clear();
  for (auto it = r.byKey.begin(); it != r.byKey.end();)
    it = it->second.expired() ? r.byKey.erase(it) : std::next(it);
}

const GlyphImage* Glyph(Font* font, UINT code, UINT format, GlyphKey kind, const char* call) {
  if (code > 0x3FFFFF) code = 0x3FFFFF;  // beyond every key space: names nothing
  uint32_t key = (format << 24) | (uint32_t(kind) << 22) | code;
  if (!font->glyphs) font->glyphs = GlyphCacheFor(*font);
  GlyphCache& cache = *font->glyphs;
  auto it = cache.glyphs.find(key);
  if (it != cache.glyphs.end()) return &it->second;

  ScaledFace* sf = nullptr;
  FT_UInt gi = 0;
  if (kind == GlyphKey::kIndex) {
    if (code < FT_UInt(font->primary.face->num_glyphs)) {
      sf = &font->primary;
      gi = code;
    }
  } else {
    char32_t ch = kind == GlyphKey::kUnicode ? char32_t(code) : CharOf(*font, code);
    if (ch == 0) {
      LogFailure(call, "code 0x%X names no character in the font's code page", code);
      return nullptr;
    }
    sf = FaceForChar(font, ch, &gi);
  }
  if (!sf) {
    static const char* kNames[] = {"code", "glyph index", "character U+"};
    LogFailure(call, "no glyph for %s%s%X in %s or any other installed face",
               kNames[int(kind)], kind == GlyphKey::kUnicode ? "" : " 0x", code,
               font->choice.family.c_str());
    return nullptr;
  }
  GlyphImage image;
  if (!RenderGlyph(font, sf, gi, format, &image)) return nullptr;
  const size_t cost = image.bits.capacity() + kGlyphOverhead;
  if (cache.bytes + cost > kGlyphCacheBytes) {
    cache.glyphs.clear();
    cache.bytes = 0;
  }
  cache.bytes += cost;
  return &cache.glyphs.emplace(key, std::move(image)).first->second;
}

}  // namespace plat::gdi

using namespace plat::gdi;

WIN_EXTERN_C_BEGIN

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  DeviceContext* dc = LiveDC(hdc);
  if (!dc || !lptm || !dc->font) {
    if (dc && lptm && NoFontInstalled()) return FALSE;  // said once when no font was found
    plat::LogFailure("GetTextMetricsA", "%s", !dc ? "not a device context"
                                              : !lptm ? "null TEXTMETRIC" : "no font selected");
    return FALSE;
  }
  *lptm = dc->font->tm;
  return TRUE;
}

DWORD WINAPI GetGlyphOutlineA(HDC hdc, UINT uChar, UINT fuFormat, LPGLYPHMETRICS lpgm,
                              DWORD cjBuffer, LPVOID pvBuffer, const MAT2* lpmat2) {
  static const char* call = "GetGlyphOutlineA";
  std::lock_guard<std::recursive_mutex> lock(Lock());
  DeviceContext* dc = LiveDC(hdc);
  if (!dc || !dc->font) {
    if (dc && NoFontInstalled()) return GDI_ERROR;  // said once when no font was found
    plat::LogFailure(call, "%s", !dc ? "not a device context" : "no font selected");
    return GDI_ERROR;
  }
  const bool glyphIndex = fuFormat & GGO_GLYPH_INDEX;
  const UINT format = fuFormat & ~UINT(GGO_GLYPH_INDEX);
  if (format != GGO_METRICS && format != GGO_BITMAP && format != GGO_GRAY2_BITMAP &&
      format != GGO_GRAY4_BITMAP && format != GGO_GRAY8_BITMAP) {
    plat::LogFailure(call, "format 0x%X not implemented (metrics and bitmaps only)", fuFormat);
    return GDI_ERROR;
  }
  if (!lpgm || !lpmat2) {
    plat::LogFailure(call, "%s", !lpgm ? "null GLYPHMETRICS" : "null MAT2");
    return GDI_ERROR;
  }
  if (!IsIdentity(lpmat2)) {
    plat::LogFailure(call, "transforms other than the identity are not implemented");
    return GDI_ERROR;
  }
  const GlyphImage* g =
      Glyph(dc->font, uChar, format, glyphIndex ? GlyphKey::kIndex : GlyphKey::kCode, call);
  if (!g) return GDI_ERROR;
  *lpgm = g->gm;
  const DWORD size = DWORD(g->bits.size());
  if (format == GGO_METRICS) return size ? size : 1;  // success is anything but GDI_ERROR
  if (!pvBuffer || cjBuffer == 0) return size;
  if (cjBuffer < size) {
    plat::LogFailure(call, "buffer of %u bytes, %u needed", cjBuffer, size);
    return GDI_ERROR;
  }
  if (size) memcpy(pvBuffer, g->bits.data(), size);
  return size;
}

WIN_EXTERN_C_END
