// The early sprite drawn on the offscreen device and read back: texel-exact placement,
// source rectangles, scaling, rotation about the centre, colour modulation, a draw outside
// a bracket, two sprites nested, and the device state left as it was.
#include "device_fixture.h"

#include <cmath>

using d3dxtest::DeviceTest;
using d3dxtest::Near;

// Each test draws through a sprite on the fixture's device inside a scene that is already open,
// then reads the pixels back. SetUp clears the target to black and begins the scene, so a pixel no
// draw touched reads 0 in its low 24 bits. Textures made by the helpers belong to the fixture,
// which releases them after the scene ends and before the base class tears down.
class SpriteDraw : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // A fatal failure here skips the test body but still runs TearDown, hence the null check on
    // the sprite there.
    ASSERT_EQ(D3DXCreateSprite(dev_, &sprite_), D3D_OK);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev_->BeginScene();
  }
  void TearDown() override {
    dev_->EndScene();
    for (IDirect3DTexture9* t : textures_) t->Release();
    // Release returns the references left, so 0 proves that neither the test nor the sprite's own
    // work kept one.
    if (sprite_) EXPECT_EQ(sprite_->Release(), 0u);
    DeviceTest::TearDown();
  }
  // Expects at least w * h pixels in argb, rows top-down. The caller borrows the result and must
  // not release it, as textures_ holds the only reference taken here.
  IDirect3DTexture9* Texture(UINT w, UINT h, const std::vector<uint32_t>& argb) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(dev_->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    D3DLOCKED_RECT lr{};
    t->LockRect(0, &lr, nullptr, 0);
    // Copied row by row because Pitch may be larger than w * 4.
    for (UINT y = 0; y < h; ++y) memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, &argb[y * w], w * 4);
    t->UnlockRect(0);
    textures_.push_back(t);
    return t;
  }
  IDirect3DTexture9* Solid(UINT w, UINT h, uint32_t c) { return Texture(w, h, std::vector<uint32_t>(w * h, c)); }

  ID3DXSprite* sprite_ = nullptr;
  std::vector<IDirect3DTexture9*> textures_;
};

TEST_F(SpriteDraw, TexelExactAtScaleOneAndSourceRectangles) {
  std::vector<uint32_t> px(16);
  // Gives each texel its own colour, so a shift by one texel shows: i = 5 is red 80, green 175,
  // blue 35.
  for (uint32_t i = 0; i < 16; ++i) px[i] = 0xFF000000 | (i * 16) << 16 | (255 - i * 16) << 8 | (i * 7);
  IDirect3DTexture9* t = Texture(4, 4, px);
  D3DXVECTOR2 at(10, 20), at2(30, 5);
  RECT src = {1, 2, 3, 4};  // texels (1..2, 2..3)
  ASSERT_EQ(sprite_->Begin(), D3D_OK);
  ASSERT_EQ(sprite_->Draw(t, nullptr, nullptr, nullptr, 0, &at, 0xFFFFFFFF), D3D_OK);
  ASSERT_EQ(sprite_->Draw(t, &src, nullptr, nullptr, 0, &at2, 0xFFFFFFFF), D3D_OK);
  ASSERT_EQ(sprite_->End(), D3D_OK);
  std::vector<uint32_t> fb = ReadBack();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_TRUE(Near(fb[(20 + y) * kSize + 10 + x], px[y * 4 + x], 1)) << x << "," << y;
  // Column 14 and row 24 are the first past a 4 x 4 quad at (10, 20); black there rules out a quad
  // that is one pixel too large.
  EXPECT_EQ(fb[20 * kSize + 14] & 0xFFFFFF, 0u);
  EXPECT_EQ(fb[24 * kSize + 10] & 0xFFFFFF, 0u);
  // The source rectangle's first texel (1, 2) lands on the target position itself, not offset by
  // its place in the texture.
  EXPECT_TRUE(Near(fb[5 * kSize + 30], px[2 * 4 + 1], 1));
  EXPECT_TRUE(Near(fb[6 * kSize + 31], px[3 * 4 + 2], 1));
  // Right and bottom are exclusive: 3 - 1 = 2 columns, 30 and 31, so 32 stays black.
  EXPECT_EQ(fb[5 * kSize + 32] & 0xFFFFFF, 0u);
}

TEST_F(SpriteDraw, ScaledRotatedAboutCentreAndModulated) {
  // White texels make the modulated result equal to the tint.
  IDirect3DTexture9* white = Solid(8, 4, 0xFFFFFFFF);
  D3DXVECTOR2 scale(2, 2), at(2, 2), at2(20, 30);
  ASSERT_EQ(sprite_->Begin(), D3D_OK);
  // Scaled 2x: 16 x 8 pixels from (2, 2), tinted red.
  sprite_->Draw(white, nullptr, &scale, nullptr, 0, &at, 0xFFFF0000);
  // 8 x 4 turned 90 degrees about its centre (4, 2): it stands 4 wide and 8 tall around
  // (24, 32); colour half-transparent green over black.
  D3DXVECTOR2 c2(4, 2);
  // The centre is relative to the sprite, so it lies at (20 + 4, 30 + 2) on the target. The half
  // sizes 4 and 2 swap, which gives columns 22..25 and rows 28..35.
  sprite_->Draw(white, nullptr, nullptr, &c2, float(M_PI / 2), &at2, 0x8000FF00);
  sprite_->End();
  std::vector<uint32_t> fb = ReadBack();
  auto px = [&](int x, int y) { return fb[y * kSize + x] & 0xFFFFFF; };
  EXPECT_EQ(px(2, 2), 0xFF0000u);
  // Last pixel of the scaled quad, 2 + 16 - 1 and 2 + 8 - 1; the next two checks are one step
  // outside it to the right and below.
  EXPECT_EQ(px(17, 9), 0xFF0000u);
  EXPECT_EQ(px(18, 9), 0u);
  EXPECT_EQ(px(17, 10), 0u);
  // Alpha 0x80 over black leaves about 255 * 128 / 255 = 128, or 0x80, with 2 allowed for
  // rounding.
  EXPECT_TRUE(Near(px(24, 29), 0x008000, 2));  // inside the turned quad (rows 28..35)
  EXPECT_TRUE(Near(px(23, 35), 0x008000, 2));
  EXPECT_EQ(px(21, 32), 0u);  // inside the unturned quad only (columns 20..27)
  EXPECT_EQ(px(27, 32), 0u);
}

TEST_F(SpriteDraw, OutsideABracketDrawsAtOnceAndRestoresState) {
  IDirect3DTexture9* red = Solid(2, 2, 0xFFFF0000);
  IDirect3DTexture9* other = Solid(1, 1, 0xFF0000FF);
  dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  dev_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  dev_->SetRenderState(D3DRS_LIGHTING, TRUE);
  // Left in force with the default arguments, this would show the diffuse colour instead of the
  // texture, so the red pixel below also needs the sprite to set its own colour stage.
  dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  dev_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
  dev_->SetTexture(0, other);
  D3DXVECTOR2 at(5, 5);
  ASSERT_EQ(sprite_->Draw(red, nullptr, nullptr, nullptr, 0, &at, 0xFFFFFFFF), D3D_OK);
  // Read without any End, so the draw must already have reached the target.
  EXPECT_EQ(Pixel(5, 5) & 0xFFFFFF, 0xFF0000u);
  DWORD v = 0;
  dev_->GetRenderState(D3DRS_ALPHABLENDENABLE, &v); EXPECT_EQ(v, DWORD(FALSE));
  dev_->GetRenderState(D3DRS_ZENABLE, &v); EXPECT_EQ(v, DWORD(D3DZB_TRUE));
  dev_->GetRenderState(D3DRS_LIGHTING, &v); EXPECT_EQ(v, DWORD(TRUE));
  dev_->GetTextureStageState(0, D3DTSS_COLOROP, &v); EXPECT_EQ(v, DWORD(D3DTOP_SELECTARG2));
  dev_->GetSamplerState(0, D3DSAMP_ADDRESSU, &v); EXPECT_EQ(v, DWORD(D3DTADDRESS_WRAP));
  dev_->GetFVF(&v); EXPECT_EQ(v, DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
  IDirect3DBaseTexture9* bound = nullptr;
  dev_->GetTexture(0, &bound);
  EXPECT_EQ(bound, other);
  // GetTexture added a reference that has to be given back. The null check is needed because
  // EXPECT_EQ does not stop the test.
  if (bound) bound->Release();
  dev_->SetTexture(0, nullptr);
  // The same holds for a bracket.
  ASSERT_EQ(sprite_->Begin(), D3D_OK);
  sprite_->Draw(red, nullptr, nullptr, nullptr, 0, &at, 0xFFFFFFFF);
  ASSERT_EQ(sprite_->End(), D3D_OK);
  dev_->GetRenderState(D3DRS_ZENABLE, &v); EXPECT_EQ(v, DWORD(D3DZB_TRUE));
}

TEST_F(SpriteDraw, NestedSpritesKeepCallOrder) {
  ID3DXSprite* inner = nullptr;
  ASSERT_EQ(D3DXCreateSprite(dev_, &inner), D3D_OK);
  IDirect3DTexture9* red = Solid(8, 8, 0xFFFF0000);
  IDirect3DTexture9* green = Solid(8, 8, 0xFF00FF00);
  // The quads cover 0..7 and 4..11 on both axes and overlap in 4..7, where the order of drawing
  // decides the colour.
  D3DXVECTOR2 a(0, 0), b(4, 4);
  sprite_->Begin();
  sprite_->Draw(red, nullptr, nullptr, nullptr, 0, &a, 0xFFFFFFFF);
  // The outer bracket is still open here. If its red quad were held back until the outer End, it
  // would cover the green one at (5, 5).
  inner->Begin();
  inner->Draw(green, nullptr, nullptr, nullptr, 0, &b, 0xFFFFFFFF);
  inner->End();
  sprite_->Draw(red, nullptr, nullptr, nullptr, 0, &b, 0x00FFFFFF);  // fully transparent
  sprite_->End();
  EXPECT_EQ(Pixel(1, 1) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(Pixel(5, 5) & 0xFFFFFF, 0x00FF00u);  // green was drawn after red
  // TearDown knows only sprite_, so the second sprite is released by hand.
  inner->Release();
}

TEST_F(SpriteDraw, DegenerateCallsFailOrDrawNothing) {
  IDirect3DTexture9* red = Solid(4, 4, 0xFFFF0000);
  D3DXVECTOR2 at(8, 8);
  // Left equals right: no columns, though two rows. Such a rectangle succeeds without drawing,
  // unlike the null texture, which is an error.
  RECT empty = {2, 2, 2, 4};
  EXPECT_EQ(sprite_->Draw(nullptr, nullptr, nullptr, nullptr, 0, &at, 0xFFFFFFFF), D3DERR_INVALIDCALL);
  EXPECT_EQ(sprite_->Draw(red, &empty, nullptr, nullptr, 0, &at, 0xFFFFFFFF), D3D_OK);
  EXPECT_EQ(sprite_->End(), D3DERR_INVALIDCALL);
  ASSERT_EQ(sprite_->Begin(), D3D_OK);
  EXPECT_EQ(sprite_->Begin(), D3DERR_INVALIDCALL);
  // Success here shows that the refused second Begin left the first bracket open.
  EXPECT_EQ(sprite_->End(), D3D_OK);
  EXPECT_EQ(sprite_->OnLostDevice(), D3D_OK);
  EXPECT_EQ(sprite_->OnResetDevice(), D3D_OK);
  EXPECT_EQ(Pixel(8, 8) & 0xFFFFFF, 0u);
}
