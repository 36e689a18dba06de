// What Present shows, read back through the test driver's screenshots: the picture is the
// back buffer at its own size, upright, with the clears and draws of the frame.
#include <cstdlib>
#include <string>

#include "d3d9_fixture.h"
#include "plat.h"
#include "testsupport/temp_folder.h"
#include "testsupport/picture.h"

namespace d3d9test {
namespace {

// The driver reads its switches once, on first use: set them before anything runs.
std::string g_shotDir = [] {
  std::string d = (testsupport::ProcessFolder() / "shots").string();
  setenv("STARGLADE_SHOTS", d.c_str(), 1);
  setenv("STARGLADE_SHOT_EVERY", "1", 1);
  setenv("STARGLADE_CLOCK", "virtual", 1);
  return d;
}();

using ShotTest = DeviceTest;

TEST_F(ShotTest, PresentWritesTheFrameUpright) {
  Close();
  Open(40, 30);
  ASSERT_FALSE(g_shotDir.empty());
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000080, 1, 0);
  D3DVIEWPORT9 vp{20, 10, 20, 20, 0, 1};
  dev_->SetViewport(&vp);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1, 0);
  dev_->BeginScene();
  // Pre-transformed vertices are in target pixels whatever the viewport; drawing is still
  // limited to the viewport, so only the part from (20, 10) on shows.
  DrawRect(16, 6, 24, 14, 0xFFFF0000);
  dev_->EndScene();
  uint64_t frame = plat::FrameCount() + 1;
  ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  testsupport::Picture shot = testsupport::ReadPicture(g_shotDir + "/" + testsupport::ShotName(int(frame)));
  ASSERT_EQ(shot.width, 40);
  ASSERT_EQ(shot.height, 30);
  auto at = [&](int x, int y) { return shot.At(x, y); };
  EXPECT_EQ(at(0, 0), 0x000080u);
  EXPECT_EQ(at(19, 10), 0x000080u);
  EXPECT_EQ(at(20, 9), 0x000080u);
  EXPECT_EQ(at(20, 10), 0xFF0000u);
  EXPECT_EQ(at(23, 13), 0xFF0000u);
  EXPECT_EQ(at(24, 13), 0x00FF00u);
  EXPECT_EQ(at(39, 29), 0x00FF00u);
}

}  // namespace
}  // namespace d3d9test
