// The pixel formats the device stores, with their GL upload forms. Pure table, no GL calls.
#pragma once

#include <GL/glcorearb.h>

#include "d3d9.h"

namespace d3d9 {

struct FormatInfo {
  D3DFORMAT format;
  const char* name;
  UINT bytesPerPixel;
  GLenum internalFormat;  // GL storage
  GLenum uploadFormat;    // GL client format of the D3D memory layout
  GLenum uploadType;
  GLint swizzle[4];       // sampling swizzle (R, G, B, A)
  bool hasAlpha;
  bool renderTarget;      // may be a colour render target
  bool depth;             // a depth(-stencil) format
  bool stencil;
};

// Null for a format the device does not store.
const FormatInfo* FindFormat(D3DFORMAT format);
const char* FormatName(D3DFORMAT format);

}  // namespace d3d9
