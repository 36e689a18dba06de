// The game's palette, shared by every image so that the screens agree with each other.
#pragma once
#include "image.hpp"

namespace dd::pal {

inline Color Navy() { return Hex(0x1B2A4A); }
inline Color DeepNavy() { return Hex(0x0E1628); }
inline Color Brass() { return Hex(0xC8A04A); }
inline Color BrassDark() { return Hex(0x7A5A22); }
inline Color Cream() { return Hex(0xF2E6C8); }
inline Color Cyan() { return Hex(0x3FD0E0); }
inline Color Teal() { return Hex(0x1A8A9A); }
inline Color Orange() { return Hex(0xFF8A2A); }
inline Color Red() { return Hex(0xE04030); }
inline Color SkyBlue() { return Hex(0xC2D6F0); }   // the first stage's fog
inline Color Sunset() { return Hex(0xD96A00); }    // the later stages' fog
inline Color White() { return Hex(0xFFFFFF); }
inline Color Black() { return Hex(0x000000); }

}  // namespace dd::pal
