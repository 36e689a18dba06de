// Benchmarks: a 1024 x 1024 PNG decoded and loaded as a texture, a 5,000-face text .x parsed
// and loaded, and 2,000 sprites a frame against the same quads drawn as one batch.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "d3dx9.h"
#include "d3dx9/image/decode.h"
#include "d3dx9/mesh/xfile.h"
#include "windows.h"

namespace {

// Created by main before the benchmarks run. They use it unchecked, which holds because main
// returns early if device creation fails.
IDirect3DDevice9* g_dev = nullptr;

// libpng hands over the encoded file in pieces, in file order, so appending each to the vector
// given to png_set_write_fn rebuilds the whole file.
void WriteCb(png_structp png, png_bytep d, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), d, d + n);
}

// noisy: a random blue channel (the worst case for zlib); otherwise smooth gradients, as
// most game art compresses.
const std::vector<uint8_t>& Png1024(bool noisy = true) {
  // One slot for each value of noisy, smooth at 0 and noisy at 1. They live until the program
  // exits, so the returned references stay valid, and encoding happens only on the first call.
  static std::vector<uint8_t> cache[2];
  std::vector<uint8_t>& out = cache[noisy];
  if (!out.empty()) return out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, WriteCb, nullptr);
  png_set_IHDR(png, info, 1024, 1024, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(1024 * 4);
  // A fixed seed gives the same image on every run, so timings can be compared. The product wraps
  // modulo 2^32 by design: from seed 1 the first steps give 2745024 and 3357800067.
  uint32_t seed = 1;
  for (int y = 0; y < 1024; ++y) {
    for (int x = 0; x < 1024; ++x) {
      seed = seed * 214013 + 2531011;
      row[x * 4] = uint8_t(x);
      row[x * 4 + 1] = uint8_t(y);
      // The noise takes the top byte, since the low bits of such a generator repeat after short
      // periods: the first two blues are 0 and 200. The smooth value peaks at (1023 + 1023) / 8 =
      // 255, so it never wraps, whereas red and green start again every 256 pixels.
      row[x * 4 + 2] = noisy ? uint8_t(seed >> 24) : uint8_t((x + y) / 8);
      row[x * 4 + 3] = 255;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A grid of quads, 5,000 faces after fanning, with normals, coordinates and two materials.
const std::string& X5000() {
  // The library may call a benchmark function several times while it settles the iteration count,
  // so the text is built once and kept.
  static std::string s;
  if (!s.empty()) return s;
  const int n = 50;  // 51 x 51 vertices, 50 x 50 quads = 5,000 triangles
  s = "xof 0303txt 0032\nMesh {\n" + std::to_string((n + 1) * (n + 1)) + ";\n";
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x) s += std::to_string(x) + ".0;" + std::to_string(y) + ".0;0.0;,\n";
  s += std::to_string(n * n) + ";\n";
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Index of the quad's first corner, with vertices numbered row by row, 51 to a row. For x =
      // 2, y = 1 it is 53, and the face is 53, 104, 105, 54, which fans into 53, 104, 105 and 53,
      // 105, 54.
      int a = y * (n + 1) + x;
      s += "4;" + std::to_string(a) + "," + std::to_string(a + n + 1) + "," + std::to_string(a + n + 2) + "," +
           std::to_string(a + 1) + ";,\n";
    }
  // One normal serves the whole flat grid. The face count repeats the mesh's 2,500, and each face
  // lists index 0 for its four corners.
  s += "MeshNormals { 1; 0.0;0.0;-1.0;; " + std::to_string(n * n) + ";\n";
  for (int i = 0; i < n * n; ++i) s += "4;0,0,0,0;,\n";
  s += "}\nMeshTextureCoords { " + std::to_string((n + 1) * (n + 1)) + ";\n";
  for (int i = 0; i < (n + 1) * (n + 1); ++i) s += "0.5;0.25;,\n";
  s += "}\nMeshMaterialList { 2; " + std::to_string(n * n) + ";\n";
  // Materials alternate from face to face, 1,250 faces each, so consecutive faces in the file
  // never share one.
  for (int i = 0; i < n * n; ++i) s += std::to_string(i & 1) + ",\n";
  s += "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }\nMaterial { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; }\n}\n}\n";
  return s;
}

void BM_DecodePng1024(benchmark::State& st) {
  const auto& png = Png1024();
  for (auto _ : st) {
    // The image is declared inside the loop, so allocating and freeing its pixels is part of the
    // measured time.
    d3dx::Image img;
    std::string why;
    benchmark::DoNotOptimize(d3dx::DecodeImage(png.data(), png.size(), &img, &why));
  }
  // Throughput counts compressed file bytes, not decoded pixels.
  st.SetBytesProcessed(int64_t(st.iterations()) * png.size());
}
BENCHMARK(BM_DecodePng1024)->Unit(benchmark::kMillisecond);

void BM_DecodePng1024Smooth(benchmark::State& st) {
  const auto& png = Png1024(false);
  for (auto _ : st) {
    d3dx::Image img;
    std::string why;
    benchmark::DoNotOptimize(d3dx::DecodeImage(png.data(), png.size(), &img, &why));
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * png.size());
  // Both images decode to the same number of pixels but their files differ in size, so compare
  // times, not byte rates; the size is reported to make that visible.
  st.counters["file_bytes"] = double(png.size());
}
BENCHMARK(BM_DecodePng1024Smooth)->Unit(benchmark::kMillisecond);

void BM_TextureFromPng1024(benchmark::State& st) {
  const auto& png = Png1024();
  for (auto _ : st) {
    IDirect3DTexture9* t = nullptr;
    // One mip level and no filter keep the work to decoding and filling the top level. The sides
    // are already powers of two, so the default size needs no rounding up.
    D3DXCreateTextureFromFileInMemoryEx(g_dev, png.data(), UINT(png.size()), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0,
                                        nullptr, nullptr, &t);
    // Released within the loop, so textures do not pile up and the cost of freeing them is
    // counted.
    if (t) t->Release();
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * png.size());
}
BENCHMARK(BM_TextureFromPng1024)->Unit(benchmark::kMillisecond);

void BM_ParseX5000(benchmark::State& st) {
  const auto& x = X5000();
  for (auto _ : st) {
    d3dx::XMesh m;
    std::string why;
    benchmark::DoNotOptimize(d3dx::ParseXFile(x.data(), x.size(), &m, &why));
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * x.size());
}
BENCHMARK(BM_ParseX5000)->Unit(benchmark::kMillisecond);

void BM_MeshFromX5000(benchmark::State& st) {
  const auto& x = X5000();
  for (auto _ : st) {
    ID3DXMesh* m = nullptr;
    // Same text as BM_ParseX5000, but taken through to a finished mesh object. The null arguments
    // decline the adjacency, materials, effect instances and material count.
    D3DXLoadMeshFromXInMemory(x.data(), DWORD(x.size()), D3DXMESH_SYSTEMMEM, g_dev, nullptr, nullptr, nullptr,
                              nullptr, &m);
    if (m) m->Release();
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * x.size());
}
BENCHMARK(BM_MeshFromX5000)->Unit(benchmark::kMillisecond);

IDirect3DTexture9* SpriteTexture() {
  // Made on first use, because the device does not exist during static initialisation. Both
  // drawing benchmarks share it, and callers must not release it.
  static IDirect3DTexture9* t = nullptr;
  if (!t) {
    g_dev->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
    D3DLOCKED_RECT lr;
    t->LockRect(0, &lr, nullptr, 0);
    // Sets all four channels to 128, so blending has a half-transparent source to work on. A row
    // is 16 texels of 4 bytes, 64 in all, and is addressed through Pitch because the driver may
    // pad rows.
    for (int y = 0; y < 16; ++y) memset(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, 0x80, 64);
    t->UnlockRect(0);
  }
  return t;
}

// Waits for the frame: reading the back buffer finishes the GL work.
void Finish() {
  IDirect3DSurface9* bb = nullptr;
  g_dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
  D3DLOCKED_RECT lr;
  // Without this wait the loops would time little more than the queuing of commands. The lock
  // depends on the lockable back buffer flag set in main.
  if (bb && SUCCEEDED(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY))) bb->UnlockRect();
  if (bb) bb->Release();
}

void BM_Sprites2000(benchmark::State& st) {
  ID3DXSprite* s = nullptr;
  D3DXCreateSprite(g_dev, &s);
  IDirect3DTexture9* t = SpriteTexture();
  for (auto _ : st) {
    g_dev->BeginScene();
    s->Begin();
    for (int i = 0; i < 2000; ++i) {
      // The integer division comes before the multiplication, so sprite 1250 lands at (50, 200).
      // The furthest edges are 615 and 316, which keeps every sprite inside the 640 x 480 target.
      D3DXVECTOR2 at(float(i % 600), float(i / 600 * 100));
      s->Draw(t, nullptr, nullptr, nullptr, 0, &at, 0xFFFFFFFF);
    }
    s->End();
    g_dev->EndScene();
    Finish();
  }
  s->Release();
}
BENCHMARK(BM_Sprites2000)->Unit(benchmark::kMillisecond);

void BM_DirectBatch2000(benchmark::State& st) {
  // Field order and size must match the FVF used for drawing: position with rhw, diffuse colour,
  // then one coordinate pair, 28 bytes in total.
  struct V { float x, y, z, rhw; DWORD c; float u, v; };
  std::vector<V> v;
  for (int i = 0; i < 2000; ++i) {
    // Same grid as BM_Sprites2000. Direct3D 9 puts pixel centres at whole coordinates, so the
    // half-pixel shift lines texels up with pixels.
    float x = float(i % 600) - 0.5f, y = float(i / 600 * 100) - 0.5f;
    V a{x, y, 0, 1, 0xFFFFFFFF, 0, 0}, b{x + 16, y, 0, 1, 0xFFFFFFFF, 1, 0}, c{x + 16, y + 16, 0, 1, 0xFFFFFFFF, 1, 1},
        d{x, y + 16, 0, 1, 0xFFFFFFFF, 0, 1};
    // Two triangles sharing the a-c diagonal. 2,000 quads make 12,000 vertices, built before the
    // timed loop, so the batch is measured without the cost of filling it.
    v.insert(v.end(), {a, b, c, a, c, d});
  }
  IDirect3DTexture9* t = SpriteTexture();
  g_dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  g_dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  g_dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  g_dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  g_dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  g_dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  g_dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  // The sprite's own states, so that only the sprite's bookkeeping differs.
  g_dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  // Only a fully transparent pixel fails this test; the texture's alpha of 128 passes.
  g_dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  g_dev->SetRenderState(D3DRS_ALPHAREF, 0);
  g_dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  g_dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  g_dev->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  g_dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  g_dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  g_dev->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  for (auto _ : st) {
    g_dev->BeginScene();
    g_dev->SetTexture(0, t);
    g_dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    // Draws 4,000 triangles in one call straight from the vector's memory, with no vertex buffer
    // to fill first.
    g_dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(v.size() / 3), v.data(), sizeof(V));
    g_dev->EndScene();
    Finish();
  }
  g_dev->SetTexture(0, nullptr);
}
BENCHMARK(BM_DirectBatch2000)->Unit(benchmark::kMillisecond);

LRESULT WINAPI Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

}  // namespace

int main(int argc, char** argv) {
  // The final 0 keeps a value already in the environment, so a real display can still be chosen.
  // This has to come before the window is created.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "d3dxbench";
  RegisterClassExA(&wc);
  HWND w = CreateWindowExA(0, "d3dxbench", "d3dxbench", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                           nullptr, nullptr);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 640;
  pp.BackBufferHeight = 480;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  // Finish locks the back buffer, which Direct3D 9 permits only with this flag.
  pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  if (!d3d || FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, w, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                       &pp, &g_dev))) {
    fprintf(stderr, "no device\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  g_dev->Release();
  d3d->Release();
  DestroyWindow(w);
  return 0;
}
