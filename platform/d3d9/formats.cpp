#include "formats.h"

#include <cstdio>

namespace d3d9 {
namespace {

// Direct3D's "ARGB" formats are little-endian words, so in memory the bytes run B, G, R, A:
// GL's BGRA order with the reversed packed types reads them as they stand.
constexpr GLint kRGBA[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};

const FormatInfo kFormats[] = {
    {D3DFMT_A8R8G8B8, "D3DFMT_A8R8G8B8", 4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, true, true, false, false},
    // Stored without alpha, so that it samples as 1 and a destination-alpha blend factor
    // on such a render target reads 1, as Direct3D defines.
    {D3DFMT_X8R8G8B8, "D3DFMT_X8R8G8B8", 4, GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, false, true, false, false},
    {D3DFMT_R5G6B5, "D3DFMT_R5G6B5", 2, GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, false, false, false, false},
    {D3DFMT_X1R5G5B5, "D3DFMT_X1R5G5B5", 2, GL_RGB8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, false, false, false, false},
    {D3DFMT_A1R5G5B5, "D3DFMT_A1R5G5B5", 2, GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, true, false, false, false},
    {D3DFMT_A4R4G4B4, "D3DFMT_A4R4G4B4", 2, GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, true, false, false, false},
    {D3DFMT_X4R4G4B4, "D3DFMT_X4R4G4B4", 2, GL_RGB8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, false, false, false, false},
    {D3DFMT_A8, "D3DFMT_A8", 1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED},
     true, false, false, false},
    {D3DFMT_L8, "D3DFMT_L8", 1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE},
     false, false, false, false},
    {D3DFMT_A8L8, "D3DFMT_A8L8", 2, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_GREEN},
     true, false, false, false},
    {D3DFMT_D16, "D3DFMT_D16", 2, GL_DEPTH_COMPONENT16, 0, 0, {}, false, false, true, false},
    {D3DFMT_D24X8, "D3DFMT_D24X8", 4, GL_DEPTH_COMPONENT24, 0, 0, {}, false, false, true, false},
    {D3DFMT_D24S8, "D3DFMT_D24S8", 4, GL_DEPTH24_STENCIL8, 0, 0, {}, false, false, true, true},
    {D3DFMT_D32, "D3DFMT_D32", 4, GL_DEPTH_COMPONENT32, 0, 0, {}, false, false, true, false},
};

}  // namespace

const FormatInfo* FindFormat(D3DFORMAT format) {
  for (const FormatInfo& f : kFormats)
    if (f.format == format) return &f;
  return nullptr;
}

const char* FormatName(D3DFORMAT format) {
  if (const FormatInfo* f = FindFormat(format)) return f->name;
  static thread_local char buf[32];
  snprintf(buf, sizeof buf, "format %u", static_cast<unsigned>(format));
  return buf;
}

}  // namespace d3d9
