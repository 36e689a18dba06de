// Image decoders behind the texture loader: each turns the bytes of one file into 32-bit
// ARGB pixels, top row first. They read outside input, so every count and offset is checked
// against the buffer and every failure comes back as a short reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace d3dx {

// Values of D3DXIMAGE_FILEFORMAT.
enum class FileFormat : uint32_t { Bmp = 0, Jpg = 1, Tga = 2, Png = 3, Dds = 4, Ppm = 5, Dib = 6 };

// Values of D3DFORMAT that describe a file's own pixels (for D3DXIMAGE_INFO).
namespace srcfmt {
constexpr uint32_t R8G8B8 = 20, A8R8G8B8 = 21, X8R8G8B8 = 22, R5G6B5 = 23, X1R5G5B5 = 24,
                   A1R5G5B5 = 25, A4R4G4B4 = 26, A8B8G8R8 = 32, A16B16G16R16 = 36, P8 = 41,
                   L8 = 50, A8L8 = 51, L16 = 81;
constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t DXT1 = FourCC('D', 'X', 'T', '1'), DXT2 = FourCC('D', 'X', 'T', '2'),
                   DXT3 = FourCC('D', 'X', 'T', '3'), DXT4 = FourCC('D', 'X', 'T', '4'),
                   DXT5 = FourCC('D', 'X', 'T', '5');
}  // namespace srcfmt

struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> argb;  // width * height, rows top to bottom
  FileFormat fileFormat = FileFormat::Bmp;
  uint32_t srcFormat = srcfmt::X8R8G8B8;
  bool hasAlpha = false;  // some pixel may be less than opaque
  uint32_t mipLevels = 1; // as the file holds them (DDS), else 1
};

// The largest side and pixel count a file may declare; larger ones are refused as corrupt
// before anything is allocated.
constexpr uint32_t kMaxImageSide = 16384;
constexpr uint64_t kMaxImagePixels = uint64_t(1) << 26;

// False with a reason when the sides are impossible (zero or beyond the limits above).
bool CheckImageSize(uint64_t width, uint64_t height, std::string* why);
// Sizes the image (argb filled with 0) after the same check.
bool AllocateImage(Image* img, uint64_t width, uint64_t height, std::string* why);

// Each decoder: true and *img filled, or false with *why set and *img unspecified.
bool DecodePng(const uint8_t* data, size_t size, Image* img, std::string* why);
bool DecodeJpeg(const uint8_t* data, size_t size, Image* img, std::string* why);
bool DecodeBmp(const uint8_t* data, size_t size, Image* img, std::string* why);  // also DIB
bool DecodeTga(const uint8_t* data, size_t size, Image* img, std::string* why);
bool DecodeDds(const uint8_t* data, size_t size, Image* img, std::string* why);
bool DecodePpm(const uint8_t* data, size_t size, Image* img, std::string* why);

// Recognises the format from the bytes (TGA, which has no signature, last) and decodes it.
bool DecodeImage(const uint8_t* data, size_t size, Image* img, std::string* why);

// Reads a whole file named as the game names it (code page 932, either separator, any case).
bool ReadGameFile(const char* gamePath, std::vector<uint8_t>* bytes, std::string* why);

}  // namespace d3dx
