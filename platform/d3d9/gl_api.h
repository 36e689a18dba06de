// The table of OpenGL entry points, loaded once per context from gl_funcs.h. Only the
// device's GL layer (gl_context.*) and the resources it owns call through it.
#pragma once

#include <GL/glcorearb.h>

namespace d3d9 {

struct GlApi {
#define GL_FUNC(ret, name, params) ret(APIENTRY* name) params = nullptr;
#include "gl_funcs.h"
#undef GL_FUNC
};

// Fills the table from the current context; false (with one line on stderr naming the
// first missing entry point) when one is missing.
bool LoadGlApi(GlApi* api);

// The table of the live device's context.
extern GlApi gl;

}  // namespace d3d9
