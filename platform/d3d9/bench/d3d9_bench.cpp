// The device against hand-written GL on two 640 x 480 frames (scene.h), in one process on
// the same window and the same kind of context: the busy frame (batched 2D quads) and the
// sprite-queue frame (600 world-space quads, each its own world matrix, texture and draw).
// Each frame is waited for with glFinish, so the rasteriser's work is counted. The runs:
//   Frame:   Clear to EndScene (the GL twin: the same drawing into its own frame buffer),
//            then glFinish. Present is left out, so pacing plays no part.
//   Present: the same, then Present (the GL twin: the blit to the window and the swap), under
//            STARGLADE_CLOCK=virtual so that Present's pacing does not wait.
//   Interleaved: a device frame and a GL frame in turn, each timed alone, so that load from
//            other work on the machine falls on both alike; the ratio of the medians.
//   QueueFrame, QueueInterleaved: the same two for the sprite-queue frame.
// After the runs it prints each pair's frames per second and the device's ratio to GL. Before
// them it draws one frame each way and prints how far the two pictures are apart; with
// D3D9_BENCH_SHOTS=dir it also writes them as dir/busy-device.png, dir/busy-gl.png,
// dir/queue-device.png and dir/queue-gl.png.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "gl_api.h"
#include "renderers.h"
#include "windows.h"

namespace {

IDirect3DDevice9* g_dev = nullptr;
SDL_Window* g_window = nullptr;
SDL_GLContext g_deviceContext = nullptr;
bench::DeviceRenderer g_device;
bench::GlRenderer g_gl;

struct Total {
  double seconds = 0;
  int64_t frames = 0;
};
std::map<std::string, Total> g_totals;

void DeviceCurrent() { SDL_GL_MakeCurrent(g_window, g_deviceContext); }

template <class Frame>
void Run(benchmark::State& st, const char* name, Frame frame) {
  Total& total = g_totals[name];
  for (auto _ : st) {
    auto t0 = std::chrono::steady_clock::now();
    frame();
    total.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++total.frames;
  }
  st.counters["fps"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}

void BM_DeviceFrame(benchmark::State& st) {
  DeviceCurrent();
  Run(st, "DeviceFrame", [] {
    g_device.Draw();
    d3d9::gl.Finish();
  });
}
BENCHMARK(BM_DeviceFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GlFrame(benchmark::State& st) {
  g_gl.MakeCurrent();
  Run(st, "GlFrame", [] {
    g_gl.Draw();
    g_gl.Finish();
  });
  DeviceCurrent();
}
BENCHMARK(BM_GlFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two frames in turn, each timed alone: load on the machine then falls on both alike, and
// the medians give the steadiest ratio.
struct Samples {
  std::vector<double> device, gl;
};
Samples g_busy, g_queue;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <class DeviceFrame, class GlFrame>
void Interleave(benchmark::State& st, Samples* out, DeviceFrame deviceFrame, GlFrame glFrame) {
  using Clock = std::chrono::steady_clock;
  for (auto _ : st) {
    DeviceCurrent();
    auto t0 = Clock::now();
    deviceFrame();
    d3d9::gl.Finish();
    auto t1 = Clock::now();
    g_gl.MakeCurrent();
    auto t2 = Clock::now();
    glFrame();
    g_gl.Finish();
    auto t3 = Clock::now();
    out->device.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    out->gl.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
  }
  DeviceCurrent();
  double d = Median(out->device), g = Median(out->gl);
  st.counters["device_ms"] = d;
  st.counters["gl_ms"] = g;
  st.counters["ratio"] = g > 0 ? d / g : 0;
}

void BM_Interleaved(benchmark::State& st) {
  Interleave(st, &g_busy, [] { g_device.Draw(); }, [] { g_gl.Draw(); });
}
BENCHMARK(BM_Interleaved)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sprite-queue frame (scene.h): 600 world-space quads, each its own world matrix,
// texture and draw, as the game's sorted sprite queue issues them.
void BM_QueueDeviceFrame(benchmark::State& st) {
  DeviceCurrent();
  Run(st, "QueueDeviceFrame", [] {
    g_device.DrawQueue();
    d3d9::gl.Finish();
  });
}
BENCHMARK(BM_QueueDeviceFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QueueGlFrame(benchmark::State& st) {
  g_gl.MakeCurrent();
  Run(st, "QueueGlFrame", [] {
    g_gl.DrawQueue();
    g_gl.Finish();
  });
  DeviceCurrent();
}
BENCHMARK(BM_QueueGlFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QueueInterleaved(benchmark::State& st) {
  Interleave(st, &g_queue, [] { g_device.DrawQueue(); }, [] { g_gl.DrawQueue(); });
}
BENCHMARK(BM_QueueInterleaved)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DevicePresent(benchmark::State& st) {
  DeviceCurrent();
  Run(st, "DevicePresent", [] {
    g_device.Draw();
    g_dev->Present(nullptr, nullptr, nullptr, nullptr);
    d3d9::gl.Finish();
  });
}
BENCHMARK(BM_DevicePresent)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GlPresent(benchmark::State& st) {
  g_gl.MakeCurrent();
  Run(st, "GlPresent", [] {
    g_gl.Draw();
    g_gl.Present();
    g_gl.Finish();
  });
  DeviceCurrent();
}
BENCHMARK(BM_GlPresent)->Unit(benchmark::kMillisecond)->UseRealTime();

// Draws one frame each way and reports how alike they are: the comparison is only fair when
// both draw the same picture.
template <class DeviceFrame, class GlFrame>
void ComparePictures(const char* name, DeviceFrame deviceFrame, GlFrame glFrame) {
  DeviceCurrent();
  deviceFrame();
  bench::Image a = g_device.ReadBack();
  g_gl.MakeCurrent();
  glFrame();
  bench::Image b = g_gl.ReadBack();
  DeviceCurrent();
  double mean = 0, far = 0;
  bench::Compare(a, b, &mean, &far);
  printf("%s pictures: mean difference %.2f per channel, %.2f%% of pixels more than 16 apart\n", name, mean,
         far * 100);
  if (const char* dir = getenv("D3D9_BENCH_SHOTS")) {
    std::string d = std::string(dir) + "/" + name;
    if (!bench::SavePng((d + "-device.png").c_str(), a) || !bench::SavePng((d + "-gl.png").c_str(), b))
      fprintf(stderr, "d3d9_bench: cannot write the pictures into %s\n", dir);
  }
}

void PrintSummary() {
  auto ms = [](const char* n) {
    const Total& t = g_totals[n];
    return t.frames ? t.seconds * 1000 / double(t.frames) : 0.0;
  };
  for (const char* pair : {"Frame", "Present", "QueueFrame"}) {
    bool queue = pair[0] == 'Q';
    std::string dn = (queue ? std::string("QueueDevice") : std::string("Device")) + (queue ? "Frame" : pair);
    std::string gn = (queue ? std::string("QueueGl") : std::string("Gl")) + (queue ? "Frame" : pair);
    double d = ms(dn.c_str()), g = ms(gn.c_str());
    if (d <= 0 || g <= 0) continue;
    printf("%-11s device %.3f ms (%.0f fps), GL %.3f ms (%.0f fps): device / GL = %.3f\n", pair, d, 1000 / d, g,
           1000 / g, d / g);
  }
}

void PrintInterleaved(const char* name, const Samples& samples) {
  if (samples.device.empty()) return;
  double d = Median(samples.device), g = Median(samples.gl);
  printf("%-11s device %.3f ms (%.0f fps), GL %.3f ms (%.0f fps): device / GL = %.3f (medians of %zu frames)\n",
         name, d, 1000 / d, g, 1000 / g, d / g, samples.device.size());
}

LRESULT WINAPI Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("STARGLADE_CLOCK", "virtual", 0);
  benchmark::Initialize(&argc, argv);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "d3d9bench";
  RegisterClassExA(&wc);
  HWND w = CreateWindowExA(0, "d3d9bench", "d3d9bench", WS_OVERLAPPEDWINDOW, 0, 0, bench::kWidth, bench::kHeight,
                           nullptr, nullptr, nullptr, nullptr);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = bench::kWidth;
  pp.BackBufferHeight = bench::kHeight;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  if (!w || !d3d ||
      FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, w, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                               &g_dev))) {
    fprintf(stderr, "d3d9_bench: no device\n");
    return 1;
  }
  g_window = SDL_GL_GetCurrentWindow();
  g_deviceContext = SDL_GL_GetCurrentContext();
  const bench::Scene& scene = bench::BusyScene();
  if (!g_device.Init(g_dev, scene) || !g_gl.Init(g_window, scene)) return 1;
  DeviceCurrent();
  printf("renderer: %s\n", reinterpret_cast<const char*>(d3d9::gl.GetString(GL_RENDERER)));
  ComparePictures("busy", [] { g_device.Draw(); }, [] { g_gl.Draw(); });
  ComparePictures("queue", [] { g_device.DrawQueue(); }, [] { g_gl.DrawQueue(); });
  benchmark::RunSpecifiedBenchmarks();
  PrintSummary();
  PrintInterleaved("Interleaved", g_busy);
  PrintInterleaved("Queue", g_queue);
  g_gl.Release();
  DeviceCurrent();
  g_device.Release();
  g_dev->Release();
  d3d->Release();
  DestroyWindow(w);
  benchmark::Shutdown();
  return 0;
}
