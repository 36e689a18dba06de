// Font objects: a GDI font made from the LOGFONT, text laid out with its metrics, glyphs
// from GetGlyphOutlineA's 65-level grey bitmaps composed into a texture, and that texture
// drawn with a sprite in the requested colour.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "d3dx9core.h"
#include "plat.h"

namespace {

// Turns a string into one textured sprite per call. D3DXCreateFontIndirect obtains the GDI font
// and device context and hands both to a Font, which owns them until its last Release. DrawTextA
// splits the text into lines, measures them, composes the glyphs in memory, uploads the result and
// draws the part that falls in the rectangle. Glyphs, texture and sprite are kept between calls,
// so later calls can reuse them.
constexpr DWORD kKnownFlags = DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_WORDBREAK |
                              DT_SINGLELINE | DT_NOCLIP | DT_CALCRECT;

struct Glyph {
  GLYPHMETRICS gm;
  // Empty for a glyph without ink, such as a space, and for one GDI could not supply; the compose
  // loop tests for that.
  std::vector<uint8_t> grey;  // rows padded to 4 bytes, 0..64
  uint32_t pitch = 0;
};

class Font final : public ID3DXFont {
 public:
  Font(IDirect3DDevice9* dev, const LOGFONTA& lf, HFONT font, HDC dc)
      : dev_(dev), lf_(lf), font_(font), dc_(dc) {
    // The font holds its own reference to the device, given back at the end of the destructor.
    dev_->AddRef();
    // The previously selected object is kept because it has to go back into the context before the
    // font can be deleted.
    old_ = SelectObject(dc_, font_);
    GetTextMetricsA(dc_, &tm_);
  }

  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown) {
      *out = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is copied first, since refs_ no longer exists once the object has deleted itself.
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT GetDevice(LPDIRECT3DDEVICE9* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    dev_->AddRef();
    *out = dev_;
    return S_OK;
  }
  HRESULT GetLogFont(LOGFONTA* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = lf_;
    return S_OK;
  }
  HRESULT Begin() override {
    // The sprite is created on first need, here or in DrawTextA, and then kept for the life of the
    // font.
    if (!sprite_ && FAILED(D3DXCreateSprite(dev_, &sprite_))) return D3DERR_INVALIDCALL;
    HRESULT hr = sprite_->Begin();
    // Set only when the sprite really began, so that End and the destructor never close a bracket
    // that was not opened.
    if (SUCCEEDED(hr)) inBracket_ = true;
    return hr;
  }
  HRESULT End() override {
    if (!inBracket_) return D3DERR_INVALIDCALL;
    inBracket_ = false;
    return sprite_->End();
  }
  HRESULT OnLostDevice() override { return S_OK; }   // the texture lives in the managed pool
  HRESULT OnResetDevice() override { return S_OK; }

  INT DrawTextA(LPCSTR text, INT count, LPRECT rect, DWORD format, D3DCOLOR colour) override;

 private:
  // Private, so the object can only go through Release. The order matters: an open bracket is
  // ended while the sprite exists, and the old object is selected back before DeleteObject,
  // because GDI does not delete a font that is still selected.
  ~Font() {
    if (inBracket_) End();
    if (sprite_) sprite_->Release();
    if (texture_) texture_->Release();
    SelectObject(dc_, old_);
    DeleteObject(font_);
    ReleaseDC(nullptr, dc_);
    dev_->Release();
  }

  // Looks the code up in the cache and asks GDI on a miss. The returned reference points into
  // cache_, so it holds only until the next call, which may grow or clear the vector; callers copy
  // what they need or finish with the glyph first.
  const Glyph& GlyphOf(UINT code) {
    for (auto& g : cache_)
      if (g.first == code) return g.second;
    Glyph g;
    MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    // The first call passes no buffer and returns the size needed. Zero means a glyph with metrics
    // but no bitmap, which still advances the pen.
    DWORD size = GetGlyphOutlineA(dc_, code, GGO_GRAY8_BITMAP, &g.gm, 0, nullptr, &identity);
    if (size != 0xFFFFFFFF && size > 0) {
      g.grey.resize(size);
      GetGlyphOutlineA(dc_, code, GGO_GRAY8_BITMAP, &g.gm, size, g.grey.data(), &identity);
      // GDI pads each row to a multiple of four bytes: a box 5 pixels wide has rows of (5 + 3) &
      // ~3 = 8 bytes.
      g.pitch = (g.gm.gmBlackBoxX + 3) & ~3u;
    } else if (size == 0xFFFFFFFF) {
      // On failure the metrics are cleared, so the character takes no width and draws nothing.
      memset(&g.gm, 0, sizeof g.gm);
    }
    // Bounds the cache by emptying it whole before the new glyph goes in, so it never holds more
    // than 513 entries.
    if (cache_.size() > 512) cache_.clear();
    cache_.emplace_back(code, std::move(g));
    return cache_.back().second;
  }

  IDirect3DDevice9* dev_;
  ULONG refs_ = 1;
  LOGFONTA lf_;
  HFONT font_;
  HDC dc_;
  HGDIOBJ old_ = nullptr;
  TEXTMETRICA tm_{};
  ID3DXSprite* sprite_ = nullptr;
  bool inBracket_ = false;
  IDirect3DTexture9* texture_ = nullptr;
  UINT texW_ = 0, texH_ = 0;
  std::vector<std::pair<UINT, Glyph>> cache_;
};

struct Line {
  std::vector<UINT> codes;
  LONG width = 0;
};

INT Font::DrawTextA(LPCSTR text, INT count, LPRECT rect, DWORD format, D3DCOLOR colour) {
  const char* call = "ID3DXFont::DrawTextA";
  if (!text || !rect) {
    plat::LogFailure(call, "null argument");
    return 0;
  }
  // One unknown flag refuses the whole call. DT_LEFT and DT_TOP are zero, so they pass unnoticed.
  if (format & ~kKnownFlags) {
    plat::LogFailure(call, "format flags 0x%X are not supported", unsigned(format & ~kKnownFlags));
    return 0;
  }
  size_t n = count < 0 ? strlen(text) : size_t(count);
  LONG boxW = rect->right - rect->left, boxH = rect->bottom - rect->top;
  // Characters (a lead byte and its trail byte are one) into lines.
  std::vector<Line> lines(1);
  for (size_t i = 0; i < n && text[i]; ++i) {
    uint8_t b = uint8_t(text[i]);
    UINT code = b;
    // A pair becomes one code with the lead byte on top: 0x82 then 0xA0 gives 0x82A0. A lead byte
    // at the end of the text has no trail byte and stands alone.
    if (plat::IsCp932LeadByte(b) && i + 1 < n && text[i + 1]) code = UINT(b) << 8 | uint8_t(text[++i]);
    if (code == '\r') continue;
    if (code == '\n' && !(format & DT_SINGLELINE)) {
      lines.emplace_back();
      continue;
    }
    LONG adv = GlyphOf(code).gm.gmCellIncX;
    // An empty line takes its character even when that is wider than the box; otherwise a very
    // narrow box would add lines without placing anything.
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE) && lines.back().width + adv > boxW &&
        !lines.back().codes.empty()) {
      // Break at the last space of the line, or before this character.
      Line& cur = lines.back();
      auto sp = std::find(cur.codes.rbegin(), cur.codes.rend(), UINT(' '));
      Line next;
      if (sp != cur.codes.rend()) {
        // For "ab cd" the reverse search gives 3, so "cd" moves to the next line and "ab" stays,
        // without the space. With no space in the line, next stays empty and only the new
        // character goes there.
        size_t at = size_t(cur.codes.rend() - sp);  // index after the space
        next.codes.assign(cur.codes.begin() + at, cur.codes.end());
        cur.codes.resize(at - 1);
      }
      auto width = [&](const Line& l) {
        LONG w = 0;
        for (UINT c : l.codes) w += GlyphOf(c).gm.gmCellIncX;
        return w;
      };
      // Both widths are measured afresh after the split. The push_back comes last because it may
      // move the lines and leave cur dangling.
      cur.width = width(cur);
      next.width = width(next);
      lines.push_back(std::move(next));
    }
    lines.back().codes.push_back(code);
    lines.back().width += adv;
  }
  LONG lineH = tm_.tmHeight, textW = 0, textH = LONG(lines.size()) * lineH;
  for (const Line& l : lines) textW = std::max(textW, l.width);
  // Measuring only: the left and top edges stay, the other two are moved to fit the text, and
  // nothing is drawn.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + textW;
    rect->bottom = rect->top + textH;
    return textH;
  }
  if (textW <= 0 || textH <= 0) return textH;
  // Compose the lines into an ARGB bitmap of the text's own size.
  std::vector<uint32_t> px(size_t(textW) * textH, 0);
  uint32_t rgb = colour & 0xFFFFFF, alpha = colour >> 24;
  for (size_t li = 0; li < lines.size(); ++li) {
    LONG penX = 0, top = LONG(li) * lineH;
    for (UINT code : lines[li].codes) {
      const Glyph& g = GlyphOf(code);
      // The glyph origin is measured up from the baseline, while rows count downwards, so its y is
      // subtracted from the baseline at top + tmAscent.
      LONG gx = penX + g.gm.gmptGlyphOrigin.x, gy = top + tm_.tmAscent - g.gm.gmptGlyphOrigin.y;
      for (UINT y = 0; y < g.gm.gmBlackBoxY && !g.grey.empty(); ++y)
        for (UINT x = 0; x < g.gm.gmBlackBoxX; ++x) {
          LONG X = gx + LONG(x), Y = gy + LONG(y);
          if (X < 0 || Y < 0 || X >= textW || Y >= textH) continue;
          size_t at = size_t(y) * g.pitch + x;
          if (at >= g.grey.size()) continue;
          // Scales 0..64 coverage to 0..255, then by the colour's alpha. Coverage 32 with alpha
          // 128 gives 32 * 255 / 64 = 127, then 127 * 128 / 255 = 63.
          uint32_t a = std::min<uint32_t>(64, g.grey[at]) * 255 / 64 * alpha / 255;
          uint32_t& d = px[size_t(Y) * textW + X];
          // Where glyph boxes overlap the stronger alpha wins, so a neighbour's empty pixels do
          // not erase ink already there.
          if (a > (d >> 24)) d = a << 24 | rgb;
        }
      penX += g.gm.gmCellIncX;
    }
  }
  // Where it goes: aligned in the rectangle; clipped to it unless DT_NOCLIP.
  LONG x0 = rect->left, y0 = rect->top;
  if (format & DT_CENTER) x0 += (boxW - textW) / 2;
  else if (format & DT_RIGHT) x0 += boxW - textW;
  if (format & DT_VCENTER) y0 += (boxH - textH) / 2;
  else if (format & DT_BOTTOM) y0 += boxH - textH;
  RECT src = {0, 0, textW, textH};
  if (!(format & DT_NOCLIP)) {
    // The clip is in text pixels. Text 60 wide centred in a box from 10 to 50 starts at x0 = 0, so
    // columns 10 to 50 are kept and drawn at x0 + 10 = 10.
    src.left = std::max<LONG>(0, rect->left - x0);
    src.top = std::max<LONG>(0, rect->top - y0);
    src.right = std::min<LONG>(textW, rect->right - x0);
    src.bottom = std::min<LONG>(textH, rect->bottom - y0);
    if (src.right <= src.left || src.bottom <= src.top) return textH;
  }
  // Texture sides are rounded up to powers of two: 100 x 18 becomes 128 x 32.
  UINT tw = 1, th = 1;
  while (tw < UINT(textW)) tw <<= 1;
  while (th < UINT(textH)) th <<= 1;
  if (!texture_ || texW_ < tw || texH_ < th) {
    if (texture_) texture_->Release();
    // Cleared before the new attempt, so a failed creation leaves no pointer to the released
    // texture.
    texture_ = nullptr;
    if (FAILED(dev_->CreateTexture(tw, th, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_, nullptr))) {
      plat::LogFailure(call, "CreateTexture(%u x %u) failed", tw, th);
      return 0;
    }
    texW_ = tw;
    texH_ = th;
  }
  D3DLOCKED_RECT lr;
  if (FAILED(texture_->LockRect(0, &lr, nullptr, 0))) {
    plat::LogFailure(call, "LockRect failed");
    return 0;
  }
  // The whole texture is written, not just the text's part, so nothing of an earlier, larger
  // string remains.
  for (UINT y = 0; y < texH_; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch);
    for (UINT x = 0; x < texW_; ++x)
      row[x] = (x < UINT(textW) && y < UINT(textH)) ? px[size_t(y) * textW + x] : 0;
  }
  texture_->UnlockRect(0);
  if (!sprite_ && FAILED(D3DXCreateSprite(dev_, &sprite_))) return 0;
  D3DXVECTOR2 at(float(x0 + src.left), float(y0 + src.top));
  // Drawn with plain white, because the pixels already carry the requested colour and alpha.
  if (FAILED(sprite_->Draw(texture_, &src, nullptr, nullptr, 0, &at, 0xFFFFFFFF))) return 0;
  return textH;
}

}  // namespace

WIN_EXTERN_C HRESULT WINAPI D3DXCreateFontIndirect(LPDIRECT3DDEVICE9 dev, const LOGFONTA* lf, LPD3DXFONT* out) {
  const char* call = "D3DXCreateFontIndirect";
  if (!dev || !lf || !out) {
    plat::LogFailure(call, "null argument");
    return D3DERR_INVALIDCALL;
  }
  HFONT font = CreateFontIndirectA(lf);
  if (!font) {
    // The face name is a fixed field of 32 bytes that may lack a terminator, hence the bounded
    // length.
    plat::LogFailure(call, "no font for face \"%s\"", plat::Cp932ToUtf8(std::string(lf->lfFaceName, strnlen(lf->lfFaceName, 32))).c_str());
    return D3DERR_INVALIDCALL;
  }
  HDC dc = GetDC(nullptr);
  if (!dc) {
    // No Font exists yet to own the GDI font, so it has to be deleted here.
    DeleteObject(font);
    plat::LogFailure(call, "no device context for the glyphs");
    return D3DERR_INVALIDCALL;
  }
  *out = new Font(dev, *lf, font, dc);
  return S_OK;
}
