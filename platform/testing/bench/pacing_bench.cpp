// Frame pacing as the player sees it: 660 frames presented through the device under the
// real clock, each drawn with a varying amount of work (1 to 6 ms of the processor, as a
// scene's frames vary), and the time each picture was handed to the window taken from
// STARGLADE_SWAP_LOG. Prints the swap-to-swap periods of the last 600 frames: their mean
// (and its rate), standard deviation, a deviation robust to a few stalled frames, least and
// greatest, how many lie within 0.5 ms of a 60th of a second and how many took two or more.
//
//   pacing_bench [frames]        (660 unless given; the first 60 are not counted)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

#include "d3d9.h"
#include "plat.h"
#include "windows.h"

namespace {

LRESULT WINAPI Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Work of the processor's own time, so that a busy machine stretches it as it would a game's.
void Work(double ms) {
  const double end = ThreadCpuMs() + ms;
  volatile double x = 1;
  while (ThreadCpuMs() < end)
    for (int i = 0; i < 1000; ++i) x = x * 1.0000001 + 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? atoi(argv[1]) : 660;
  const int skip = 60;
  if (frames <= skip + 1) {
    fprintf(stderr, "pacing_bench: more than %d frames, please\n", skip + 1);
    return 2;
  }
  const std::string log = "/tmp/pacing_bench_" + std::to_string(getpid()) + ".txt";
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  unsetenv("STARGLADE_CLOCK");
  setenv("STARGLADE_SWAP_LOG", log.c_str(), 1);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "pacing";
  RegisterClassExA(&wc);
  HWND w = CreateWindowExA(0, "pacing", "pacing", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                           nullptr, nullptr, nullptr);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 640;
  pp.BackBufferHeight = 480;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  IDirect3DDevice9* dev = nullptr;
  if (!w || !d3d ||
      FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, w,
                               D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev))) {
    fprintf(stderr, "pacing_bench: no device\n");
    return 1;
  }
  srand(1);
  for (int k = 0; k < frames; ++k) {
    Work(1.0 + 5.0 * (rand() % 1000) / 1000.0);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(k & 255, 40, 90), 1.0f, 0);
    dev->BeginScene();
    dev->EndScene();
    dev->Present(nullptr, nullptr, nullptr, nullptr);
  }
  dev->Release();
  d3d->Release();

  FILE* f = fopen(log.c_str(), "r");
  if (!f) {
    fprintf(stderr, "pacing_bench: no swap log\n");
    return 1;
  }
  std::vector<double> at;
  unsigned long long n, us;
  while (fscanf(f, "%llu %llu", &n, &us) == 2) at.push_back(double(us) / 1000.0);
  fclose(f);
  remove(log.c_str());
  double sum = 0, sq = 0, lo = 1e9, hi = 0;
  int count = 0, near = 0, late = 0;
  for (size_t i = skip + 1; i < at.size(); ++i, ++count) {
    const double d = at[i] - at[i - 1];
    sum += d;
    sq += d * d;
    near += std::fabs(d - 1000.0 / 60) <= 0.5;
    late += d >= 2 * 1000.0 / 60;
    lo = d < lo ? d : lo;
    hi = d > hi ? d : hi;
  }
  const double mean = sum / count;
  // The spread of the ordinary frames: 1.4826 times the median distance from the median
  // period, which a few frames stalled by a busy machine do not move.
  std::vector<double> periods, spread;
  for (size_t i = skip + 1; i < at.size(); ++i) periods.push_back(at[i] - at[i - 1]);
  std::sort(periods.begin(), periods.end());
  const double median = periods[periods.size() / 2];
  for (double p : periods) spread.push_back(std::fabs(p - median));
  std::sort(spread.begin(), spread.end());
  const double robust = 1.4826 * spread[spread.size() / 2];
  printf("swap to swap over %d frames: mean %.3f ms (%.3f Hz), standard deviation %.3f ms, "
         "robust deviation %.3f ms (median %.3f ms), least %.2f ms, greatest %.2f ms; "
         "%d within 0.5 ms of a 60th, %d of two 60ths or more\n",
         count, mean, 1000.0 / mean, std::sqrt(sq / count - mean * mean), robust, median, lo, hi,
         near, late);
  return 0;
}
