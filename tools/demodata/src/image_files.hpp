// Image file encoders: PNG (libpng), BMP (24-bit with a magenta key, or 8-bit grey/palette)
// and baseline JPEG (libjpeg). All write through Output and record the image for the
// optional contact sheet.
#pragma once
#include <string>

#include "image.hpp"
#include "output.hpp"

namespace dd {

// RGBA PNG with the alpha channel, or RGB when opaque is set.
void SavePng(Output& out, const std::string& path, const Image& img, bool opaque = false);
// 24-bit BMP; texels with alpha below one half become the transparent key 0xFF00FF, every
// other texel is composited over black and kept off the key colour.
void SaveBmp24(Output& out, const std::string& path, const Image& img);
// 24-bit BMP without a key: every texel composited over black (for additive images).
void SaveBmp24Opaque(Output& out, const std::string& path, const Image& img);
// 8-bit BMP with a grey palette (index = grey level), from the red channel.
void SaveBmp8Grey(Output& out, const std::string& path, const Image& img);
void SaveJpeg(Output& out, const std::string& path, const Image& img, int quality = 90);

// Every image saved so far, in order, for the contact sheet.
struct SavedImage {
  std::string path;
  Image image;
};
const std::vector<SavedImage>& SavedImages();
void WriteContactSheet(const std::string& hostPath);

}  // namespace dd
