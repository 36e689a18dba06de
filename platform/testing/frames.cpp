// Frames: the count of Presents, their pacing, the screenshots and the quit after the last
// frame asked for.
#include <png.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "plat.h"
#include "testing/testing.h"
#include "windows.h"

namespace plat {
namespace {

std::mutex g_frameLock;
uint64_t g_frames = 0;
uint64_t g_clockFrames = 0;  // frame periods the virtual clock has moved by Presents
std::atomic<uint32_t> g_clockRate{1};
std::atomic<FrameObserver> g_observer{nullptr};
std::atomic<bool> g_shootNext{false};
testing::Pacer g_pacer;  // real clock only
bool g_awaited = false;  // the frame being presented has waited for its due time
FILE* g_swapLog = nullptr;

bool MakeDirs(const std::string& dir) {
  std::string path;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = dir.find('/', pos + 1);
    path = dir.substr(0, pos);
    if (path.empty()) continue;
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Sleeps on an absolute deadline to 1.5 ms before the due time, then spins on the clock
// until it. The sleep wakes up late by as much as the scheduler likes (on a quiet machine a
// margin of 0.3 ms was already too short now and then), which the shown frame would
// inherit. Yielding in the spin instead hands the processor to any other runnable thread
// for its whole slice (milliseconds on a busy machine).
constexpr uint64_t kSpinUs = 1500;

void Pace() {
  const uint64_t now = NowUs();
  const uint64_t wait = testing::PaceWait(&g_pacer, now);
  if (!wait) return;
  const uint64_t due = now + wait;
  if (wait > kSpinUs) SleepUntilRealUs(due - kSpinUs);
  while (NowUs() < due) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}

// STARGLADE_SWAP_LOG: one line per Present, the frame's number and the clock's microseconds
// when its picture was handed to the window.
void LogSwap(uint64_t frame) {
  const DriverConfig& c = Driver();
  if (c.swapLog.empty()) return;
  if (!g_swapLog) {
    g_swapLog = fopen(c.swapLog.c_str(), "w");
    if (!g_swapLog) {
      LogFailure("STARGLADE_SWAP_LOG", "cannot write %s: %s", c.swapLog.c_str(), strerror(errno));
      return;
    }
    setvbuf(g_swapLog, nullptr, _IOLBF, 0);
  }
  fprintf(g_swapLog, "%llu %llu\n", static_cast<unsigned long long>(frame),
          static_cast<unsigned long long>(NowUs()));
}

}  // namespace

namespace testing {

uint64_t FrameTimeUs(uint64_t n) { return (n * 1'000'000 + 30) / 60; }

uint64_t PaceWait(Pacer* p, uint64_t nowUs) {
  if (p->startUs == 0) {
    p->startUs = nowUs;
    p->frame = 0;
    return 0;
  }
  ++p->frame;
  uint64_t due = p->startUs + FrameTimeUs(p->frame);
  if (nowUs < due) return due - nowUs;
  // Late by a whole frame or more: count again from now instead of rushing frames to catch
  // up. A frame that is only a little late keeps the schedule (the next one is shorter).
  if (nowUs - due >= FrameTimeUs(1)) {
    p->startUs = nowUs;
    p->frame = 0;
  }
  return 0;
}

std::string ShotPath(uint64_t frame) {
  char name[32];
  snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(frame));
  return Driver().shotDir + name;
}

void ResetFramesForTest() {
  std::lock_guard<std::mutex> lock(g_frameLock);
  g_frames = 0;
  g_clockFrames = 0;
  g_clockRate = 1;
  g_pacer = testing::Pacer{};
  g_awaited = false;
}

}  // namespace testing

uint64_t FrameCount() {
  std::lock_guard<std::mutex> lock(g_frameLock);
  return g_frames;
}

bool WantFrameShot() {
  const DriverConfig& c = Driver();
  if (c.shotDir.empty()) return false;
  uint64_t n = FrameCount() + 1;  // the frame being presented
  if (g_shootNext) return true;
  if (c.shotEvery && n % c.shotEvery == 0) return true;
  for (uint64_t f : c.shotFrames)
    if (f == n) return true;
  return false;
}

namespace {

std::atomic<uint64_t> g_shotsSaved{0};

void WriteShot(uint64_t frame, int width, int height, const uint8_t* rgbaTopDown) {
  const DriverConfig& c = Driver();
  if (c.shotDir.empty() || width <= 0 || height <= 0 || !rgbaTopDown) {
    LogFailure("SaveFrameShot", "no shot folder or no picture");
    return;
  }
  if (!MakeDirs(c.shotDir)) {
    LogFailure("SaveFrameShot", "cannot make %s: %s", c.shotDir.c_str(), strerror(errno));
    return;
  }
  std::string path = testing::ShotPath(frame);
  // What the window shows is opaque: the picture is written as RGB, the alpha dropped.
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i)
    memcpy(&rgb[i * 3], rgbaTopDown + i * 4, 3);
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), width * 3, nullptr))
    LogFailure("SaveFrameShot", "%s: %s", path.c_str(), image.message);
  ++g_shotsSaved;
}

}  // namespace

void SaveFrameShot(int width, int height, const uint8_t* rgbaTopDown) {
  WriteShot(FrameCount() + 1, width, height, rgbaTopDown);
}

bool WantLastFrameShot() {
  const DriverConfig& c = Driver();
  return !c.shotDir.empty() && c.shotFrames.empty() && c.shotEvery == 0 && g_shotsSaved == 0;
}

void SaveLastFrameShot(uint64_t frame, int width, int height, const uint8_t* rgbaTopDown) {
  if (WantLastFrameShot()) WriteShot(frame, width, height, rgbaTopDown);
}

namespace {
std::atomic<void (*)()> g_lastFrameSaver{nullptr};
}  // namespace

void SetLastFrameSaver(void (*saver)()) { g_lastFrameSaver = saver; }

void EndFrameShots() {
  if (void (*saver)() = g_lastFrameSaver.exchange(nullptr)) saver();
}

void AwaitFrameDue() {
  if (Driver().virtualClock) return;
  Pace();
  g_awaited = true;
}

void FrameDone() {
  const DriverConfig& c = Driver();
  uint64_t n;
  {
    std::lock_guard<std::mutex> lock(g_frameLock);
    n = ++g_frames;
  }
  LogSwap(n);
  if (c.virtualClock) {
    // A journal's clock rate moves the clock by several frame periods, one period at a time,
    // so that the clock's listeners (the mixer, the streams) see ordinary steps.
    for (uint32_t k = g_clockRate.load(); k > 0; --k) {
      uint64_t m = ++g_clockFrames;
      AdvanceVirtualClock(testing::FrameTimeUs(m) - testing::FrameTimeUs(m - 1));
    }
  } else if (g_awaited)
    g_awaited = false;  // held before its swap already
  else
    Pace();  // only the presenting thread calls FrameDone
  g_shootNext = false;
  ReplayJournal();
  if (FrameObserver observer = g_observer.load()) observer(n);
  if (c.quitAfterFrames && n == c.quitAfterFrames) PostQuitMessage(0);
}

void SetVirtualClockRate(uint32_t rate) { g_clockRate = rate ? rate : 1; }

void SetFrameObserver(FrameObserver fn) { g_observer = fn; }

void ShootNextFrame() { g_shootNext = true; }

}  // namespace plat
