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

// A holder of one default-pool texture, as the game's render target is: let go before each
// Reset, made again after the one that succeeds.
struct TextureHolder final : CDeviceResource {
  IDirect3DDevice9* device = nullptr;
  IDirect3DTexture9* texture = nullptr;
  int lost = 0, reset = 0;
  void Make(IDirect3DDevice9* d) {
    ASSERT_EQ(d->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                               D3DPOOL_DEFAULT, &texture, nullptr),
              D3D_OK);
  }
  void OnLostDevice() override {
    ++lost;
    if (texture) texture->Release();
    texture = nullptr;
  }
  void OnResetDevice(IDirect3DDevice9* d) override {
    ++reset;
    Make(d);
  }
};

TEST(D3DContextTest, DefaultStateAfterCreationAndTheScenesStateKeptOverAReset) {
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

  TextureHolder holder;
  holder.Make(c.device);
  EXPECT_TRUE(AddDeviceResource(&c, &holder));
  EXPECT_TRUE(AddDeviceResource(&c, &holder));  // listed once
  // The texture is still bound when the device is lost: the reset lets go of it all the same.
  c.device->SetTexture(0, holder.texture);

  // What a scene sets on entry and relies on for the rest of it.
  c.device->SetRenderState(D3DRS_LIGHTING, TRUE);
  c.device->SetRenderState(D3DRS_FOGENABLE, TRUE);
  D3DMATRIX projection = {};
  projection._11 = 2.0f;
  projection._22 = 3.0f;
  projection._33 = 1.0f;
  projection._34 = 1.0f;
  c.device->SetTransform(D3DTS_PROJECTION, &projection);
  D3DVIEWPORT9 letterbox = {0, 20, 320, 200, 0.0f, 1.0f};
  c.device->SetViewport(&letterbox);

  EXPECT_EQ(c.device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(ResetDevice(&c), 0);  // still lost: tried again after the next failed Present
  EXPECT_EQ(holder.lost, 1);
  EXPECT_EQ(holder.reset, 0);
  EXPECT_EQ(c.device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(ResetDevice(&c), 1);
  EXPECT_EQ(holder.lost, 2);
  EXPECT_EQ(holder.reset, 1);
  ASSERT_NE(holder.texture, nullptr);
  ASSERT_NE(c.backBuffer, nullptr);
  ASSERT_NE(c.depthSurface, nullptr);

  // The scene's state is as it was; the rest is the default state.
  DWORD v = 0;
  c.device->GetRenderState(D3DRS_LIGHTING, &v);
  EXPECT_EQ(v, DWORD(TRUE));
  c.device->GetRenderState(D3DRS_FOGENABLE, &v);
  EXPECT_EQ(v, DWORD(TRUE));
  D3DMATRIX got = {};
  c.device->GetTransform(D3DTS_PROJECTION, &got);
  EXPECT_EQ(got._11, 2.0f);
  EXPECT_EQ(got._22, 3.0f);
  D3DVIEWPORT9 vp = {};
  c.device->GetViewport(&vp);
  EXPECT_EQ(vp.Y, 20u);
  EXPECT_EQ(vp.Height, 200u);
  c.device->SetRenderState(D3DRS_LIGHTING, FALSE);
  ExpectDefaultState(c.device, "after ResetDevice");
  EXPECT_EQ(c.device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  holder.OnLostDevice();
  ReleaseDirect3D(&c);
  EXPECT_EQ(c.device, nullptr);
  DestroyWindow(window);
}

}  // namespace
