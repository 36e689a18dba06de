// Reading .ico and .cur files: an image directory whose entries hold a BMP (a DIB with its
// AND mask) or a PNG image.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plat::user {

struct IconImage {
  SDL_Surface* surface = nullptr;  // RGBA32, owned by the caller
  int hotX = 0, hotY = 0;          // the cursor's hot spot (the centre for an icon file)
};

// Decodes the entry of the file's bytes nearest to width x height, scaled to that size when
// it differs. With a zero width or height the first entry is taken, and a zero keeps its size.
// False with the reason in *why.
bool DecodeIconFile(const std::vector<uint8_t>& bytes, int width, int height, IconImage* out,
                    std::string* why);

}  // namespace plat::user
