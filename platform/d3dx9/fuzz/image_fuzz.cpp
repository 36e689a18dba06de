// libFuzzer entry: every image decoder through format recognition, then the scaler the
// texture loader runs on what came out.
#include <cstddef>
#include <cstdint>

#include "d3dx9/image/decode.h"
#include "d3dx9/image/resample.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  d3dx::Image img;
  std::string why;
  if (d3dx::DecodeImage(data, size, &img, &why) && img.width * uint64_t(img.height) <= 4096) {
    if (img.argb.size() != size_t(img.width) * img.height) __builtin_trap();
    d3dx::Resample(img.argb.data(), img.width, img.height, 7, 3, d3dx::Kernel::Triangle);
  }
  return 0;
}
