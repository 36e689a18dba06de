// The Direct3D context on the real device: the state every scene starts from, before and
// after a device reset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "shell/shell.h"

namespace {

InitAppSettings Settings() {
  InitAppSettings s = {};
  strcpy(s.title, "D3DContextTest");
  s.width = 320;
  s.height = 240;
  s.cursor[0] = '0';
  s.window = 1;
  return s;
}

void ExpectDefaultState(IDirect3DDevice9* d, const char* when) {
  SCOPED_TRACE(when);
  struct { D3DRENDERSTATETYPE state; DWORD value; } const states[] = {
      {D3DRS_ALPHABLENDENABLE, TRUE}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
      {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_ZENABLE, D3DZB_TRUE},
      {D3DRS_ZWRITEENABLE, TRUE}, {D3DRS_CULLMODE, D3DCULL_NONE}, {D3DRS_LIGHTING, FALSE},
      {D3DRS_NORMALIZENORMALS, TRUE},
  };
  for (const auto& s : states) {
    DWORD v = 0xDEADBEEF;
    ASSERT_EQ(d->GetRenderState(s.state, &v), D3D_OK);
    EXPECT_EQ(v, s.value) << "render state " << s.state;
  }
  DWORD v = 0;
  d->GetTextureStageState(0, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, DWORD(D3DTOP_MODULATE));
  d->GetTextureStageState(0, D3DTSS_ALPHAARG2, &v);
  EXPECT_EQ(v, DWORD(D3DTA_DIFFUSE));
  d->GetSamplerState(0, D3DSAMP_MINFILTER, &v);
  EXPECT_EQ(v, DWORD(D3DTEXF_LINEAR));
  d->GetFVF(&v);
  EXPECT_EQ(v, 0x142u);
  D3DLIGHT9 light = {};
  ASSERT_EQ(d->GetLight(0, &light), D3D_OK);
  EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_NEAR(light.Direction.x, -0.70014f, 1e-4);
  EXPECT_NEAR(light.Direction.z, 0.140028f, 1e-4);
  BOOL on = FALSE;
  d->GetLightEnable(0, &on);
  EXPECT_TRUE(on);
}

TEST(D3DContextTest, DefaultStateHoldsAfterCreationAndAfterAReset) {
  // The device is lost from its first Present on, for two frames.
  setenv("STARGLADE_LOSE_DEVICE", "1,2", 1);
  InitAppSettings s = Settings();
  HWND window = nullptr;
  ASSERT_TRUE(CreateAppWindow(reinterpret_cast<HINSTANCE>(&s), &window, SW_SHOWNORMAL, &s));
  D3DContext c = {};
  ASSERT_EQ(InitDirect3D(window, &s, &c), 1);
  ASSERT_NE(c.sprite, nullptr);
  ASSERT_NE(c.backBuffer, nullptr);
  EXPECT_EQ(c.present.BackBufferWidth, 320u);
  EXPECT_EQ(c.present.AutoDepthStencilFormat, D3DFMT_D16);
  ExpectDefaultState(c.device, "after InitDirect3D");

  c.device->SetRenderState(D3DRS_LIGHTING, TRUE);
  EXPECT_EQ(c.device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(ResetDevice(&c), 0);  // still lost: tried again after the next failed Present
  EXPECT_EQ(c.device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(ResetDevice(&c), 1);
  ASSERT_NE(c.backBuffer, nullptr);
  ASSERT_NE(c.depthSurface, nullptr);
  ExpectDefaultState(c.device, "after ResetDevice");
  EXPECT_EQ(c.device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  ReleaseDirect3D(&c);
  EXPECT_EQ(c.device, nullptr);
  DestroyWindow(window);
}

}  // namespace
