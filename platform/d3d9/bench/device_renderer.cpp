/*
 * Copies a scene's textures and meshes into managed Direct3D 9 resources, then draws either of two
 * frames from them with fixed-function states. Init comes first: both frames read the scene
 * pointer, textures and buffers it stores, and the scene is kept by address, so it has to outlive
 * them. Device states persist from pass to pass and frame to frame, so the order of passes matters
 * and a pass relies on what the one before it left set. ReadBack fetches the drawn picture, and
 * Release has to run while the device still exists.
 */
#include <cstdio>
#include <cstring>

#include "renderers.h"

namespace bench {
namespace {

// Float-valued render states travel through a DWORD parameter as their bit pattern, not as a
// converted number: 1.0f has to arrive as 0x3F800000, where a plain cast would pass 1.
DWORD F2Dw(float f) {
  DWORD d;
  memcpy(&d, &f, 4);
  return d;
}

// Makes a one-level texture and gives the caller its only reference, or null if creation or
// locking fails.
IDirect3DTexture9* MakeTexture(IDirect3DDevice9* dev, const Image& img) {
  IDirect3DTexture9* t = nullptr;
  if (FAILED(dev->CreateTexture(img.width, img.height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr)))
    return nullptr;
  D3DLOCKED_RECT lr;
  if (FAILED(t->LockRect(0, &lr, nullptr, 0))) {
    t->Release();
    return nullptr;
  }
  // Rows are copied one by one because Pitch is in bytes and may exceed the pixel data: a
  // 100-pixel row fills 400 bytes, but the next row starts at Pitch.
  for (int y = 0; y < img.height; ++y)
    memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, &img.argb[size_t(y) * img.width], img.width * 4);
  t->UnlockRect(0);
  return t;
}

D3DCOLORVALUE Color(const float c[4]) { return D3DCOLORVALUE{c[0], c[1], c[2], c[3]}; }

}  // namespace

// Nothing is undone on failure; what was already made stays in the members, where Release finds
// it.
bool DeviceRenderer::Init(IDirect3DDevice9* dev, const Scene& s) {
  dev_ = dev;
  scene_ = &s;
  meshTexture_ = MakeTexture(dev, s.meshTexture);
  pointTexture_ = MakeTexture(dev, s.pointTexture);
  for (int i = 0; i < 4; ++i) quadTextures_[i] = MakeTexture(dev, s.quadTextures[i]);
  // The FVF describes 32 bytes a vertex (12 position, 12 normal, 8 texture coordinates), and
  // MeshVertex has to keep that order.
  UINT vbytes = UINT(s.mesh.vertices.size() * sizeof(MeshVertex));
  UINT ibytes = UINT(s.mesh.indices.size() * 2);
  if (FAILED(dev->CreateVertexBuffer(vbytes, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1,
                                     D3DPOOL_MANAGED, &vb_, nullptr)) ||
      FAILED(dev->CreateIndexBuffer(ibytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib_, nullptr))) {
    fprintf(stderr, "d3d9_bench: the mesh buffers could not be made\n");
    return false;
  }
  void* p = nullptr;
  // A lock of offset 0 and size 0 covers the whole buffer.
  vb_->Lock(0, 0, &p, 0);
  memcpy(p, s.mesh.vertices.data(), vbytes);
  vb_->Unlock();
  ib_->Lock(0, 0, &p, 0);
  memcpy(p, s.mesh.indices.data(), ibytes);
  ib_->Unlock();
  UINT qvbytes = UINT(s.queueMesh.vertices.size() * sizeof(MeshVertex));
  UINT qibytes = UINT(s.queueMesh.indices.size() * 2);
  if (FAILED(dev->CreateVertexBuffer(qvbytes, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1,
                                     D3DPOOL_MANAGED, &queueVb_, nullptr)) ||
      FAILED(dev->CreateIndexBuffer(qibytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &queueIb_,
                                    nullptr))) {
    fprintf(stderr, "d3d9_bench: the sprite-queue mesh buffers could not be made\n");
    return false;
  }
  queueVb_->Lock(0, 0, &p, 0);
  memcpy(p, s.queueMesh.vertices.data(), qvbytes);
  queueVb_->Unlock();
  queueIb_->Lock(0, 0, &p, 0);
  memcpy(p, s.queueMesh.indices.data(), qibytes);
  queueIb_->Unlock();
  if (!meshTexture_ || !pointTexture_ || !quadTextures_[3]) {
    fprintf(stderr, "d3d9_bench: the textures could not be made\n");
    return false;
  }
  return true;
}

// Unbinds stage 0, stream 0 and the indices first, so that the device no longer holds on to the
// resources being released. Clearing the pointers keeps a second call from releasing twice, but
// dev_ is still used, so the device must be alive.
void DeviceRenderer::Release() {
  IUnknown* all[] = {meshTexture_, pointTexture_, quadTextures_[0], quadTextures_[1], quadTextures_[2],
                     quadTextures_[3], vb_, ib_, queueVb_, queueIb_};
  if (dev_) {
    dev_->SetTexture(0, nullptr);
    dev_->SetStreamSource(0, nullptr, 0, 0);
    dev_->SetIndices(nullptr);
  }
  for (IUnknown* u : all)
    if (u) u->Release();
  meshTexture_ = pointTexture_ = nullptr;
  for (auto& t : quadTextures_) t = nullptr;
  vb_ = nullptr;
  ib_ = nullptr;
  queueVb_ = nullptr;
  queueIb_ = nullptr;
}

// The lit, fogged meshes.
void DeviceRenderer::DrawMeshes(const std::vector<MeshInstance>& meshes, const Mesh& mesh, IDirect3DVertexBuffer9* vb,
                                IDirect3DIndexBuffer9* ib) {
  const Scene& s = *scene_;
  IDirect3DDevice9* d = dev_;
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  d->SetTransform(D3DTS_VIEW, reinterpret_cast<const D3DMATRIX*>(s.view));
  d->SetTransform(D3DTS_PROJECTION, reinterpret_cast<const D3DMATRIX*>(s.proj));
  // The passes drawn before this one, in this frame or the last, leave depth testing or depth
  // writes off.
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetRenderState(D3DRS_LIGHTING, TRUE);
  d->SetRenderState(D3DRS_AMBIENT, s.ambient);
  d->SetRenderState(D3DRS_FOGENABLE, TRUE);
  // The factor falls linearly from start to end: with start 10 and end 50, a vertex at depth 20
  // keeps (50 - 20) / (50 - 10) = 0.75 of its own colour.
  d->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  d->SetRenderState(D3DRS_FOGCOLOR, s.fogColor);
  d->SetRenderState(D3DRS_FOGSTART, F2Dw(s.fogStart));
  d->SetRenderState(D3DRS_FOGEND, F2Dw(s.fogEnd));
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = Color(s.lightDiffuse);
  light.Ambient = Color(s.lightAmbient);
  light.Direction = D3DVECTOR{s.lightDir[0], s.lightDir[1], s.lightDir[2]};
  d->SetLight(0, &light);
  d->LightEnable(0, TRUE);
  d->SetTexture(0, meshTexture_);
  // With the default stage arguments, colour is texture times lit vertex colour, while alpha comes
  // from the texture alone.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  d->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
  // DrawPrimitiveUP leaves stream 0 unset, so the buffers have to be bound again each time.
  d->SetStreamSource(0, vb, 0, sizeof(MeshVertex));
  d->SetIndices(ib);
  UINT nv = UINT(mesh.vertices.size()), nt = UINT(mesh.indices.size() / 3);
  for (const MeshInstance& m : meshes) {
    // Zeroing the material leaves specular and emissive black, so only the diffuse and ambient
    // terms contribute.
    D3DMATERIAL9 mat{};
    mat.Diffuse = Color(m.diffuse);
    mat.Ambient = Color(m.ambient);
    d->SetMaterial(&mat);
    d->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(m.world));
    d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, nv, 0, nt);
  }
}

// The frame as the game draws one: the states are set each frame, as each of the game's
// drawing passes sets what it needs.
void DeviceRenderer::Draw() {
  const Scene& s = *scene_;
  IDirect3DDevice9* d = dev_;
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, s.clearColor, 1.0f, 0);
  d->BeginScene();
  DrawMeshes(s.meshes, s.mesh, vb_, ib_);

  // The sprays: additive point sprites sized by distance, depth-tested but not written.
  D3DMATRIX identity{};
  // The world matrix still holds the last mesh's placement; the spray points are already in world
  // space.
  identity._11 = identity._22 = identity._33 = identity._44 = 1;
  d->SetTransform(D3DTS_WORLD, &identity);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  // Adds to what is there: a source channel of 200 with alpha 0.5 adds 100 to the target.
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
  // The size in pixels is viewport height * POINTSIZE * sqrt(1 / (A + B*d + C*d*d)), d being the
  // distance from the eye. With height 480, size 0.1, A = B = 0, C = 1 and d = 10 it is 4.8.
  d->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
  d->SetRenderState(D3DRS_POINTSIZE, F2Dw(s.pointSize));
  d->SetRenderState(D3DRS_POINTSIZE_MIN, F2Dw(1.0f));
  d->SetRenderState(D3DRS_POINTSCALE_A, F2Dw(s.pointScaleA));
  d->SetRenderState(D3DRS_POINTSCALE_B, F2Dw(s.pointScaleB));
  d->SetRenderState(D3DRS_POINTSCALE_C, F2Dw(s.pointScaleC));
  d->SetTexture(0, pointTexture_);
  // The meshes left alpha to the texture alone; the sprays need the vertex alpha multiplied in.
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  // Clamping keeps linear filtering from pulling in texels from the opposite edge.
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  for (const auto& sys : s.pointSystems)
    d->DrawPrimitiveUP(D3DPT_POINTLIST, UINT(sys.size()), sys.data(), sizeof(PointVertex));
  d->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);

  // The 2D layer: one DrawPrimitiveUP per quad, alpha-blended, without depth.
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  // Only the destination factor changes: blending, the source factor, alpha modulation and
  // clamping carry over from the sprays.
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  for (const Quad& q : s.quads) {
    d->SetTexture(0, quadTextures_[q.texture]);
    d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q.v, sizeof(QuadVertex));
  }
  d->EndScene();
}

// The order carries the picture: the sky leaves the cleared depth untouched, the meshes fill it,
// and the blended quads are then tested against it.
void DeviceRenderer::DrawQueue() {
  const Scene& s = *scene_;
  IDirect3DDevice9* d = dev_;
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, s.clearColor, 1.0f, 0);
  d->BeginScene();

  // The sky: behind everything, neither depth-tested nor written.
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetTexture(0, meshTexture_);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, s.sky.v, sizeof(QuadVertex));

  DrawMeshes(s.queueMeshes, s.queueMesh, queueVb_, queueIb_);

  // The queue: unlit, unfogged, blended, depth-tested without depth writes; each quad as
  // the game's sprite queue draws it.
  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1;
  d->SetTransform(D3DTS_WORLD, &identity);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  d->SetTexture(0, nullptr);
  // The repeated state changes are part of the load being measured; moving them out of the loop
  // would change what the benchmark times.
  for (const WorldQuad& q : s.worldQuads) {
    d->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(q.world));
    d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    d->SetTexture(0, quadTextures_[q.texture]);
    // The corners run round the outline, giving triangles 0, 1, 2 and 0, 2, 3, unlike the strip
    // order of the 2D quads.
    d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, q.v, sizeof(WorldQuadVertex));
    d->SetTexture(0, nullptr);
    d->SetTransform(D3DTS_WORLD, &identity);
  }
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  d->EndScene();
}

// Needs a lockable back buffer of kWidth x kHeight, and has to run before Present, since a
// discarding swap does not keep the contents. If the surface cannot be had or locked, the image
// stays all zero.
Image DeviceRenderer::ReadBack() {
  Image img{kWidth, kHeight, std::vector<uint32_t>(size_t(kWidth) * kHeight)};
  IDirect3DSurface9* bb = nullptr;
  dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
  D3DLOCKED_RECT lr;
  if (bb && SUCCEEDED(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
    for (int y = 0; y < kHeight; ++y)
      memcpy(&img.argb[size_t(y) * kWidth], static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch, kWidth * 4);
    bb->UnlockRect();
  }
  if (bb) bb->Release();
  return img;
}

}  // namespace bench
