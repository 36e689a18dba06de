// Pictures for tests: the test driver's screenshots and other PNG files read back, pictures
// written as PNG, and a screenshot compared with its reference picture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

enum class Layout { Rgb, Rgba, Grey };

struct Picture {
  int width = 0, height = 0;
  int channels = 0;            // bytes a pixel: 3, 4 or 1
  std::vector<uint8_t> bytes;  // rows top-down
  bool empty() const { return bytes.empty(); }
  // 0xRRGGBB of an RGB or RGBA picture.
  uint32_t At(int x, int y) const {
    const uint8_t* p = &bytes[(size_t(y) * width + x) * channels];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  }
};

// A PNG file; empty when it cannot be read.
Picture ReadPicture(const fs::path& file, Layout layout = Layout::Rgb);
bool ReadPicture(const fs::path& file, Picture* out, Layout layout = Layout::Rgb);
// Writes an RGB, RGBA or grey picture as PNG; false when it cannot.
bool WritePicture(const fs::path& file, const Picture& picture);
// The test driver's name of a frame's screenshot: frame-NNNNNN.png.
std::string ShotName(int frame);

// PNG files of 0xAARRGGBB words, rows top-down. Reading fails when the size is not w x h.
bool ReadArgbPng(const fs::path& file, int w, int h, std::vector<uint32_t>* argb);
bool WriteArgbPng(const fs::path& file, int w, int h, const std::vector<uint32_t>& argb);

// A screenshot against its reference picture refDir/name.png: a pixel is off when a channel
// differs by more than 48, and the picture matches when at most 0.5 % of its pixels are off
// and the mean difference is at most 2 a channel (software rendering may move an edge by a
// pixel, nothing more). With renewVariable set to 1 in the environment the shot becomes the
// reference first (look at it before committing it). On a mismatch with a failDir, the shot
// and the reference are copied there as name-actual.png and name-expected.png. Empty on a
// match, else the reason.
std::string CompareWithReference(const fs::path& shot, const fs::path& refDir,
                                 const std::string& name, const fs::path& failDir,
                                 const char* renewVariable);

}  // namespace testsupport
