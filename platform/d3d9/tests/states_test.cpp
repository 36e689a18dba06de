// The state tables as the device enforces them: documented defaults read back, every
// classified state round-trips, default-only and unsupported values are refused and leave
// the state as it was.
#include "d3d9_fixture.h"
#include "states.h"

namespace d3d9test {
namespace {

using StateTest = DeviceTest;
using d3d9::FloatBits;

// Exercises a device that starts at its creation state, through the setters and their matching
// getters. Expected values come from two sources: literals written here, and the d3d9 state tables
// walked by id. The literals matter because a table loop alone cannot tell that a default in the
// table is itself wrong. Cases within a test share one device, so a case sees what the earlier
// ones set, and several checks depend on that order. Refusals mean D3DERR_INVALIDCALL, and most
// are followed by a read showing that the old value survived.
TEST_F(StateTest, DefaultsAreDirect3DsAfterCreation) {
  struct Case {
    D3DRENDERSTATETYPE state;
    // Render states travel as DWORDs, so float states are listed by their bit pattern:
    // FloatBits(1.0f) is 0x3F800000, not the integer 1.
    DWORD value;
  } cases[] = {
      {D3DRS_ZENABLE, D3DZB_TRUE},  // an automatic depth buffer was asked for
      {D3DRS_ZWRITEENABLE, TRUE},
      {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
      {D3DRS_CULLMODE, D3DCULL_CCW},
      {D3DRS_LIGHTING, TRUE},
      {D3DRS_ALPHABLENDENABLE, FALSE},
      {D3DRS_SRCBLEND, D3DBLEND_ONE},
      {D3DRS_DESTBLEND, D3DBLEND_ZERO},
      {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
      {D3DRS_FOGENABLE, FALSE},
      {D3DRS_FOGEND, FloatBits(1.0f)},
      {D3DRS_FOGDENSITY, FloatBits(1.0f)},
      {D3DRS_RANGEFOGENABLE, FALSE},
      {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
      {D3DRS_COLORVERTEX, TRUE},
      {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
      {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
      {D3DRS_POINTSIZE_MAX, FloatBits(64.0f)},
      {D3DRS_POINTSCALE_A, FloatBits(1.0f)},
      {D3DRS_COLORWRITEENABLE, 0xF},
      {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
      {D3DRS_FILLMODE, D3DFILL_SOLID},
  };
  for (const Case& c : cases) {
    // A filler that no case expects: a getter that returned D3D_OK without writing its result
    // would fail the comparison below.
    DWORD v = 0xDEADBEEF;
    ASSERT_EQ(dev_->GetRenderState(c.state, &v), D3D_OK) << c.state;
    EXPECT_EQ(v, c.value) << "render state " << c.state;
  }
  DWORD v = 0;
  // Stage 0 starts with a colour operation and the later stages start disabled, so both stage 0
  // and stage 1 are read.
  dev_->GetTextureStageState(0, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, DWORD(D3DTOP_MODULATE));
  dev_->GetTextureStageState(0, D3DTSS_ALPHAOP, &v);
  EXPECT_EQ(v, DWORD(D3DTOP_SELECTARG1));
  dev_->GetTextureStageState(1, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, DWORD(D3DTOP_DISABLE));
  // The default coordinate index is the stage's own number. Stage 3 must give 3; stage 0 could not
  // tell this rule from a plain zero.
  dev_->GetTextureStageState(3, D3DTSS_TEXCOORDINDEX, &v);
  EXPECT_EQ(v, 3u);
  dev_->GetSamplerState(0, D3DSAMP_MINFILTER, &v);
  EXPECT_EQ(v, DWORD(D3DTEXF_POINT));
  dev_->GetSamplerState(2, D3DSAMP_ADDRESSU, &v);
  EXPECT_EQ(v, DWORD(D3DTADDRESS_WRAP));
  D3DMATRIX world{};
  dev_->GetTransform(D3DTS_WORLD, &world);
  // This compares bytes, so even -0.0 in place of 0.0 would fail. The cast to a const reference
  // makes the matrix addressable, and if it is a temporary it lives until the whole expression
  // ends, after memcmp has run.
  EXPECT_EQ(memcmp(&world, &(const D3DMATRIX&)Identity(), sizeof world), 0);
  D3DVIEWPORT9 vp{};
  dev_->GetViewport(&vp);
  // With no SetViewport call yet, the viewport must span the full width of the target.
  EXPECT_EQ(vp.Width, width_);
  EXPECT_EQ(vp.MaxZ, 1.0f);
}

// The default state table the game applies at start-up, read back.
TEST_F(StateTest, TheGamesStartupStateReadsBack) {
  EXPECT_EQ(dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
  dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  dev_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  dev_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  dev_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  dev_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  EXPECT_EQ(dev_->SetFVF(0x142), D3D_OK);
  dev_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  dev_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  // Zeroing the whole struct first gives the fields not set here a known value, which the byte
  // comparison with the returned light needs.
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 0};
  // The direction must come back bit for bit, so a device that renormalised it on SetLight would
  // fail the memcmp below.
  light.Direction = {-0.70014f, -0.70014f, 0.140028f};
  EXPECT_EQ(dev_->SetLight(0, &light), D3D_OK);
  EXPECT_EQ(dev_->LightEnable(0, TRUE), D3D_OK);
  // Lighting goes off after light 0 was set and enabled. The light's data and its enable flag are
  // separate from this switch, and the reads at the end check that both outlive it.
  dev_->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev_->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);

  // The render states read back here were all set to something other than the defaults listed in
  // the first test, so a setter that accepted a value and dropped it would show. CULLMODE, for
  // example, goes from D3DCULL_CCW to D3DCULL_NONE.
  DWORD v = 0;
  dev_->GetRenderState(D3DRS_LIGHTING, &v);
  EXPECT_EQ(v, DWORD(FALSE));
  dev_->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
  EXPECT_EQ(v, DWORD(TRUE));
  dev_->GetRenderState(D3DRS_SRCBLEND, &v);
  EXPECT_EQ(v, DWORD(D3DBLEND_SRCALPHA));
  dev_->GetRenderState(D3DRS_DESTBLEND, &v);
  EXPECT_EQ(v, DWORD(D3DBLEND_INVSRCALPHA));
  dev_->GetRenderState(D3DRS_CULLMODE, &v);
  EXPECT_EQ(v, DWORD(D3DCULL_NONE));
  dev_->GetTextureStageState(0, D3DTSS_ALPHAARG2, &v);
  EXPECT_EQ(v, DWORD(D3DTA_DIFFUSE));
  dev_->GetSamplerState(0, D3DSAMP_MAGFILTER, &v);
  EXPECT_EQ(v, DWORD(D3DTEXF_LINEAR));
  dev_->GetFVF(&v);
  EXPECT_EQ(v, 0x142u);
  D3DLIGHT9 back{};
  ASSERT_EQ(dev_->GetLight(0, &back), D3D_OK);
  EXPECT_EQ(memcmp(&back, &light, sizeof light), 0);
  BOOL on = FALSE;
  dev_->GetLightEnable(0, &on);
  EXPECT_TRUE(on);
}

// Every render, texture stage and sampler state: what the table implements accepts its
// default and keeps what is set; what it leaves at its default refuses anything else; an
// id that is no state fails both ways.
TEST_F(StateTest, EveryClassifiedStateRoundTripsOrIsRefused) {
  // The loop runs over raw ids rather than a list of names, so the gaps between the real states
  // are tried as well.
  for (DWORD s = 0; s < 256; ++s) {
    const d3d9::StateInfo& info = d3d9::RenderStateInfo(s);
    auto rs = static_cast<D3DRENDERSTATETYPE>(s);
    DWORD v = 0;
    // An unknown id has no default to compare with, so it is settled here, before the default is
    // asked for. Zero is the value tried, which shows that the id is refused and not the value.
    if (info.cls == d3d9::StateClass::Unknown) {
      EXPECT_EQ(dev_->SetRenderState(rs, 0), D3DERR_INVALIDCALL) << s;
      EXPECT_EQ(dev_->GetRenderState(rs, &v), D3DERR_INVALIDCALL) << s;
      continue;
    }
    DWORD def = d3d9::RenderStateDefault(s, true);
    ASSERT_EQ(dev_->GetRenderState(rs, &v), D3D_OK) << info.name;
    EXPECT_EQ(v, def) << info.name;
    // Setting the default changes nothing, so each id is still tested against an otherwise
    // untouched device. Other values of the implemented states are tried in
    // ValuesAreKeptOrRefused.
    EXPECT_EQ(dev_->SetRenderState(rs, def), D3D_OK) << info.name;
    if (info.cls == d3d9::StateClass::DefaultOnly) {
      // Flipping the lowest bit gives a value that differs from the default whatever it is: 0
      // becomes 1, 1 becomes 0, 0xFFFFFFFF becomes 0xFFFFFFFE.
      EXPECT_EQ(dev_->SetRenderState(rs, def ^ 1), D3DERR_INVALIDCALL) << info.name;
      // A second read is needed because a setter could return the error and still have stored the
      // value.
      dev_->GetRenderState(rs, &v);
      EXPECT_EQ(v, def) << info.name;
    }
  }
  // These are the two ends of the accepted stage range; stage 8 is refused below.
  for (DWORD stage : {0u, 7u}) {
    for (DWORD t = 0; t < 40; ++t) {
      const d3d9::StateInfo& info = d3d9::StageStateInfo(t);
      auto type = static_cast<D3DTEXTURESTAGESTATETYPE>(t);
      DWORD v = 0;
      if (info.cls == d3d9::StateClass::Unknown) {
        EXPECT_EQ(dev_->SetTextureStageState(stage, type, 0), D3DERR_INVALIDCALL) << t;
        EXPECT_EQ(dev_->GetTextureStageState(stage, type, &v), D3DERR_INVALIDCALL) << t;
        continue;
      }
      // Unlike the render states, these defaults depend on the stage: the first test reads a
      // different D3DTSS_COLOROP for stage 0 and stage 1.
      DWORD def = d3d9::StageStateDefault(stage, t);
      dev_->GetTextureStageState(stage, type, &v);
      EXPECT_EQ(v, def) << info.name;
      EXPECT_EQ(dev_->SetTextureStageState(stage, type, def), D3D_OK) << info.name;
      if (info.cls == d3d9::StateClass::DefaultOnly) {
        EXPECT_EQ(dev_->SetTextureStageState(stage, type, def ^ 1), D3DERR_INVALIDCALL) << info.name;
      }
    }
  }
  for (DWORD t = 0; t < 20; ++t) {
    const d3d9::StateInfo& info = d3d9::SamplerStateInfo(t);
    auto type = static_cast<D3DSAMPLERSTATETYPE>(t);
    DWORD v = 0;
    if (info.cls == d3d9::StateClass::Unknown) {
      EXPECT_EQ(dev_->SetSamplerState(0, type, 0), D3DERR_INVALIDCALL) << t;
      continue;
    }
    // Sampler defaults do not vary with the sampler number, so the table's value is used directly
    // and one sampler, number 5, stands for the others.
    dev_->GetSamplerState(5, type, &v);
    EXPECT_EQ(v, info.def) << info.name;
    if (info.cls == d3d9::StateClass::DefaultOnly) {
      EXPECT_EQ(dev_->SetSamplerState(5, type, info.def + 1), D3DERR_INVALIDCALL) << info.name;
    }
  }
  // Out-of-range stages and samplers.
  EXPECT_EQ(dev_->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_DISABLE), D3DERR_INVALIDCALL);
  // Samplers count from 0 to 7, so 8 is the first number out of range. The filter value is valid,
  // leaving the sampler number as the only reason to refuse.
  EXPECT_EQ(dev_->SetSamplerState(8, D3DSAMP_MINFILTER, D3DTEXF_POINT), D3DERR_INVALIDCALL);
  // A null texture is the usual way to unbind a stage, so the refusal has to come from the stage
  // number.
  EXPECT_EQ(dev_->SetTexture(8, nullptr), D3DERR_INVALIDCALL);
}

// Values the device accepts are kept; values it does not implement are refused loudly and
// change nothing.
TEST_F(StateTest, ValuesAreKeptOrRefused) {
  // The accepted flag decides two expectations at once: the result of the set, and whether the
  // read afterwards gives the new value or the earlier one.
  struct RenderCase {
    D3DRENDERSTATETYPE state;
    DWORD value;
    bool accepted;
  } render[] = {
      {D3DRS_CULLMODE, D3DCULL_CW, true},        {D3DRS_CULLMODE, 4, false},
      {D3DRS_SHADEMODE, D3DSHADE_FLAT, true},    {D3DRS_SHADEMODE, D3DSHADE_PHONG, false},
      {D3DRS_ZENABLE, D3DZB_FALSE, true},        {D3DRS_ZENABLE, D3DZB_USEW, false},
      {D3DRS_FOGTABLEMODE, D3DFOG_EXP2, true},   {D3DRS_FOGVERTEXMODE, 4, false},
      {D3DRS_SRCBLEND, D3DBLEND_INVBLENDFACTOR, true}, {D3DRS_DESTBLEND, 16, false},
      {D3DRS_BLENDOP, D3DBLENDOP_MAX, true},     {D3DRS_BLENDOP, 6, false},
      {D3DRS_POINTSIZE, FloatBits(3.5f), true},  {D3DRS_POINTSIZE, FloatBits(-1.0f), false},
      {D3DRS_FOGSTART, FloatBits(-5.0f), true},  {D3DRS_COLORWRITEENABLE, 0x10, false},
      {D3DRS_AMBIENT, 0x12345678, true},         {D3DRS_STENCILFUNC, 9, false},
      {D3DRS_WRAP0, 1, false},                   {D3DRS_SCISSORTESTENABLE, TRUE, false},
  };
  for (const RenderCase& c : render) {
    // The earlier value is read from the device, not taken from the defaults, because the cases
    // build on each other. D3DCULL_CW is accepted first; then 4 is refused, with before equal to
    // D3DCULL_CW, and the state must still be D3DCULL_CW.
    DWORD before = 0, after = 0;
    dev_->GetRenderState(c.state, &before);
    EXPECT_EQ(dev_->SetRenderState(c.state, c.value), c.accepted ? D3D_OK : D3DERR_INVALIDCALL)
        << "state " << c.state << " value " << c.value;
    dev_->GetRenderState(c.state, &after);
    EXPECT_EQ(after, c.accepted ? c.value : before) << "state " << c.state;
  }
  // Acceptance depends on the state as well as the value: D3DTOP_DOTPRODUCT3 is tried as an alpha
  // operation and D3DTOP_BUMPENVMAP as a colour one. Only the result of the set is checked for
  // these cases, not a read back.
  struct StageCase {
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
    bool accepted;
  } stage[] = {
      {D3DTSS_COLOROP, D3DTOP_LERP, true},      {D3DTSS_COLOROP, D3DTOP_BUMPENVMAP, false},
      {D3DTSS_COLOROP, D3DTOP_PREMODULATE, false}, {D3DTSS_ALPHAOP, D3DTOP_DOTPRODUCT3, false},
      {D3DTSS_ALPHAOP, D3DTOP_MODULATEALPHA_ADDCOLOR, false}, {D3DTSS_COLOROP, 27, false},
      {D3DTSS_COLORARG1, D3DTA_TFACTOR | D3DTA_COMPLEMENT, true}, {D3DTSS_COLORARG1, D3DTA_CONSTANT, false},
      {D3DTSS_TEXCOORDINDEX, 1, true},          {D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL, false},
      {D3DTSS_RESULTARG, D3DTA_TEMP, true},     {D3DTSS_RESULTARG, D3DTA_TEXTURE, false},
      {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2, false},
  };
  for (const StageCase& c : stage) {
    EXPECT_EQ(dev_->SetTextureStageState(1, c.type, c.value), c.accepted ? D3D_OK : D3DERR_INVALIDCALL)
        << "stage state " << c.type << " value " << c.value;
  }
  // The same filter value can be right for one state and wrong for another: D3DTEXF_NONE is
  // accepted for the mip filter and refused for magnification.
  struct SamplerCase {
    D3DSAMPLERSTATETYPE type;
    DWORD value;
    bool accepted;
  } sampler[] = {
      {D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER, true}, {D3DSAMP_ADDRESSV, D3DTADDRESS_MIRRORONCE, false},
      {D3DSAMP_MINFILTER, D3DTEXF_LINEAR, true},    {D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC, false},
      {D3DSAMP_MIPFILTER, D3DTEXF_NONE, true},      {D3DSAMP_MAGFILTER, D3DTEXF_NONE, false},
      {D3DSAMP_MAXANISOTROPY, 4, false},            {D3DSAMP_BORDERCOLOR, 0xFF00FF00, true},
  };
  for (const SamplerCase& c : sampler) {
    EXPECT_EQ(dev_->SetSamplerState(2, c.type, c.value), c.accepted ? D3D_OK : D3DERR_INVALIDCALL)
        << "sampler state " << c.type << " value " << c.value;
  }
}

// Each group starts from something accepted or never set, then shows that refused calls leave it
// so.
TEST_F(StateTest, VertexFormatsLightsAndTransformsRefuseWhatIsNotSupported) {
  EXPECT_EQ(dev_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2), D3D_OK);
  EXPECT_EQ(dev_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
  DWORD fvf = 0;
  EXPECT_EQ(dev_->SetFVF(D3DFVF_XYZB2 | D3DFVF_NORMAL), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0)), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->SetFVF(D3DFVF_XYZRHW | D3DFVF_NORMAL), D3DERR_INVALIDCALL);
  // Three refused formats came after the last accepted one, so the getter must still give that
  // one.
  dev_->GetFVF(&fvf);
  EXPECT_EQ(fvf, DWORD(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1));

  D3DLIGHT9 point{};
  point.Type = D3DLIGHT_POINT;
  point.Range = 10;
  EXPECT_EQ(dev_->SetLight(1, &point), D3DERR_INVALIDCALL);
  D3DLIGHT9 out{};
  // The refused point light must not be stored: index 1 was never set otherwise, so reading it
  // fails too.
  EXPECT_EQ(dev_->GetLight(1, &out), D3DERR_INVALIDCALL);
  // Enabling a light never set gives it Direct3D's default light.
  EXPECT_EQ(dev_->LightEnable(5, TRUE), D3D_OK);
  ASSERT_EQ(dev_->GetLight(5, &out), D3D_OK);
  EXPECT_EQ(out.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(out.Direction.z, 1.0f);
  EXPECT_EQ(out.Diffuse.r, 1.0f);
  // The limit is on how many lights are on, not on their indices. Light 5 is already on and 10 to
  // 16 add seven, which makes eight; 17 would be the ninth.
  for (DWORD i = 10; i < 17; ++i) EXPECT_EQ(dev_->LightEnable(i, TRUE), D3D_OK);
  EXPECT_EQ(dev_->LightEnable(17, TRUE), D3DERR_INVALIDCALL) << "a ninth light";

  D3DMATRIX m = Identity();
  m._41 = 3;
  EXPECT_EQ(dev_->SetTransform(D3DTS_VIEW, &m), D3D_OK);
  // Multiplying a translation by itself adds the offsets, so 3 becomes 3 + 3 = 6. Both factors are
  // the same matrix, so the result says nothing about the order of multiplication.
  EXPECT_EQ(dev_->MultiplyTransform(D3DTS_VIEW, &m), D3D_OK);
  D3DMATRIX back{};
  dev_->GetTransform(D3DTS_VIEW, &back);
  EXPECT_EQ(back._41, 6.0f);
  EXPECT_EQ(dev_->SetTransform(D3DTS_WORLD1, &m), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->SetTransform(D3DTS_WORLD, nullptr), D3DERR_INVALIDCALL);

  // The right edge is 60 + 10 = 70, so the refusal relies on the fixture's target being narrower
  // than 70 pixels.
  D3DVIEWPORT9 outside{60, 0, 10, 10, 0, 1};
  EXPECT_EQ(dev_->SetViewport(&outside), D3DERR_INVALIDCALL);
  // The rectangle starts at the origin and is small; the depth range is what is wrong, with its
  // minimum 0.5 above its maximum 0.2.
  D3DVIEWPORT9 depth{0, 0, 10, 10, 0.5f, 0.2f};
  EXPECT_EQ(dev_->SetViewport(&depth), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d9test
