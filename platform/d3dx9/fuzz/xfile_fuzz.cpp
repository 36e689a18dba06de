// libFuzzer entry: the .x parser (text, binary, compressed); every index it hands out must
// be in range.
#include <cstddef>
#include <cstdint>

#include "d3dx9/mesh/xfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  d3dx::XMesh m;
  std::string why;
  if (d3dx::ParseXFile(reinterpret_cast<const char*>(data), size, &m, &why)) {
    for (uint32_t i : m.indices)
      if (i >= m.vertices.size()) __builtin_trap();
    for (uint32_t a : m.attributes)
      if (a >= m.materials.size()) __builtin_trap();
    if (m.indices.size() != m.attributes.size() * 3) __builtin_trap();
  }
  return 0;
}
