// What Present shows, read back through the test driver's screenshots: the picture is the
// back buffer at its own size, upright, with the clears and draws of the frame.
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "d3d9_fixture.h"
#include "plat.h"

namespace d3d9test {
namespace {

// The driver reads its switches once, on first use: set them before anything runs.
std::string g_shotDir = [] {
  char tmpl[] = "/tmp/d3d9-shots-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  std::string d = dir ? dir : "";
  setenv("STARGLADE_SHOTS", d.c_str(), 1);
  setenv("STARGLADE_SHOT_EVERY", "1", 1);
  setenv("STARGLADE_CLOCK", "virtual", 1);
  return d;
}();

std::vector<uint32_t> LoadShot(const std::string& path, UINT* w, UINT* h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<uint32_t> argb;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return argb;
  image.format = PNG_FORMAT_BGRA;  // little-endian words read 0xAARRGGBB
  argb.resize(size_t(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, argb.data(), 0, nullptr)) argb.clear();
  *w = image.width;
  *h = image.height;
  return argb;
}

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
  char name[32];
  snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(frame));
  UINT w = 0, h = 0;
  std::vector<uint32_t> px = LoadShot(g_shotDir + name, &w, &h);
  ASSERT_EQ(w, 40u);
  ASSERT_EQ(h, 30u);
  auto at = [&](int x, int y) { return px[y * w + x] & 0xFFFFFF; };
  EXPECT_EQ(at(0, 0), 0x000080u);
  EXPECT_EQ(at(19, 10), 0x000080u);
  EXPECT_EQ(at(20, 9), 0x000080u);
  EXPECT_EQ(at(20, 10), 0xFF0000u);
  EXPECT_EQ(at(23, 13), 0xFF0000u);
  EXPECT_EQ(at(24, 13), 0x00FF00u);
  EXPECT_EQ(at(39, 29), 0x00FF00u);
  remove((g_shotDir + name).c_str());
  rmdir(g_shotDir.c_str());
}

}  // namespace
}  // namespace d3d9test
