/*
 * Resolves the OpenGL entry points by name through SDL and stores them in the shared table gl; a
 * context must be current before LoadGlApi runs, and the first missing name ends it.
 */
#include "gl_api.h"

#include <SDL.h>

#include "plat.h"

namespace d3d9 {

GlApi gl;

bool LoadGlApi(GlApi* api) {
#define GL_FUNC(ret, name, params)                                                    \
  api->name = reinterpret_cast<ret(APIENTRY*) params>(SDL_GL_GetProcAddress("gl" #name)); \
  if (!api->name) {                                                                   \
    plat::LogFailure("CreateDevice", "OpenGL entry point gl%s is missing", #name);    \
    return false;                                                                     \
  }
#include "gl_funcs.h"
#undef GL_FUNC
  return true;
}

}  // namespace d3d9
