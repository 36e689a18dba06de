// Shift-JIS helpers shared by the layer libraries: bounded copies of names that come from
// script files, and comparisons that treat a stored (possibly cut) name like its source.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

// A Shift-JIS lead byte: 0x81 to 0x9F or 0xE0 to 0xFE. Half-width katakana (0xA1 to 0xDF)
// are one-byte characters.
inline bool LayerIsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFE); }

// The number of bytes of src that fit into a field of `size` bytes with its terminator,
// never ending between a lead byte and its trail byte. A lead byte right before the end of
// the string counts as one byte.
inline size_t LayerFitLength(const char* src, size_t size) {
  if (!src || size == 0) return 0;
  size_t n = 0;
  while (src[n]) {
    size_t step = (LayerIsLeadByte(uint8_t(src[n])) && src[n + 1]) ? 2 : 1;
    if (n + step > size - 1) break;
    n += step;
  }
  return n;
}

// Copies src into dst[size], cut at a character boundary; a NULL src gives "".
inline void LayerCopyName(char* dst, size_t size, const char* src) {
  if (size == 0) return;
  size_t n = LayerFitLength(src, size);
  if (n) memcpy(dst, src, n);
  dst[n] = '\0';
}

// True when a name stored in a field of `size` bytes equals arg, cut the same way: a long
// name finds the node it created. Byte for byte, case-sensitive.
inline bool LayerNameEquals(const char* stored, size_t size, const char* arg) {
  size_t n = LayerFitLength(arg, size);
  return strncmp(stored, arg ? arg : "", n) == 0 && stored[n] == '\0';
}
