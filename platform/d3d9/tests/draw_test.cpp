// Pixel tests on the offscreen device: what callers rely on and a GL port gets wrong most
// easily (clears, the half-pixel rule, blending, fog, lighting, points, culling, targets).
#include <cmath>

#include "d3d9_fixture.h"

namespace d3d9test {
namespace {

using DrawTest = DeviceTest;

TEST_F(DrawTest, ClearFillsOnlyTheViewportAndTheRectangles) {
  ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0), D3D_OK);
  D3DVIEWPORT9 vp{8, 4, 16, 8, 0, 1};
  ASSERT_EQ(dev_->SetViewport(&vp), D3D_OK);
  ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
  // A rectangle is clipped to the viewport too.
  D3DRECT r{20, 0, 40, 10};
  ASSERT_EQ(dev_->Clear(1, &r, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
  std::vector<uint32_t> px = ReadBack();
  auto at = [&](int x, int y) { return px[y * width_ + x] & 0xFFFFFF; };
  EXPECT_EQ(at(7, 4), 0x102030u);
  EXPECT_EQ(at(8, 4), 0xFF0000u);
  EXPECT_EQ(at(19, 11), 0xFF0000u);
  EXPECT_EQ(at(20, 4), 0x00FF00u);
  EXPECT_EQ(at(23, 9), 0x00FF00u);
  EXPECT_EQ(at(23, 10), 0xFF0000u);
  EXPECT_EQ(at(24, 4), 0x102030u);
  EXPECT_EQ(at(8, 12), 0x102030u);
  EXPECT_EQ(at(20, 3), 0x102030u);
  // Clears work inside a scene as well as outside.
  ASSERT_EQ(dev_->BeginScene(), D3D_OK);
  EXPECT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
  ASSERT_EQ(dev_->EndScene(), D3D_OK);
  EXPECT_EQ(Pixel(10, 5) & 0xFFFFFF, 0x0000FFu);
}

}  // namespace
}  // namespace d3d9test
