// The capture file of STARGLADE_AUDIO_OUT.
#include "capture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "plat.h"

namespace dsmix {
namespace {

// Streams the mixed 16-bit stereo frames into one WAVE file per process. CaptureStart opens it
// once, CaptureWrite appends frames and counts their bytes, and the header is rewritten in place
// from that count. One mutex guards all the state here; while g_file is null, writes and flushes
// do nothing.
std::mutex g_captureLock;
FILE* g_file = nullptr;
bool g_tried = false;
uint32_t g_rate = 0;
uint64_t g_dataBytes = 0;
uint64_t g_sinceFixup = 0;

void Put32(uint8_t* p, uint32_t v) {
  p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; p[2] = (v >> 16) & 0xFF; p[3] = v >> 24;
}
void Put16(uint8_t* p, uint16_t v) { p[0] = v & 0xFF; p[1] = v >> 8; }

// The 44-byte header for the data written so far (caller holds g_captureLock).
void WriteHeaderWithCaptureLock() {
  if (!g_file) return;
  // The count is capped so that 36 + data, the RIFF size written below, still fits in 32 bits.
  uint32_t data = g_dataBytes > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFu - 36 : uint32_t(g_dataBytes);
  uint8_t h[44];
  memcpy(h, "RIFF", 4);
  Put32(h + 4, 36 + data);
  memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, 2);
  Put32(h + 24, g_rate);
  Put32(h + 28, g_rate * 4);
  Put16(h + 32, 4);
  Put16(h + 34, 16);
  memcpy(h + 36, "data", 4);
  Put32(h + 40, data);
  // Remembers where the samples end, so the next ones are appended there. For the first header end
  // is 0, and the position stays at 44, just behind it.
  long end = ftell(g_file);
  fseek(g_file, 0, SEEK_SET);
  fwrite(h, 1, sizeof h, g_file);
  if (end > 0) fseek(g_file, end, SEEK_SET);
  fflush(g_file);
}

struct CloseAtExit {
  ~CloseAtExit() {
    std::lock_guard<std::mutex> lock(g_captureLock);
    WriteHeaderWithCaptureLock();
    if (g_file) fclose(g_file);
    g_file = nullptr;
  }
} g_closeAtExit;

}  // namespace

void CaptureStart(uint32_t rate) {
  std::lock_guard<std::mutex> lock(g_captureLock);
  if (g_tried) return;
  // Set before the path is examined, so an empty path or a failed open is not retried, and a later
  // call with another rate changes nothing.
  g_tried = true;
  const std::string& path = plat::Driver().audioOut;
  if (path.empty()) return;
  g_file = fopen(path.c_str(), "wb");
  if (!g_file) {
    plat::LogFailure("STARGLADE_AUDIO_OUT", "cannot create '%s'; no capture", path.c_str());
    return;
  }
  g_rate = rate;
  WriteHeaderWithCaptureLock();
}

void CaptureWrite(const int16_t* frames, uint32_t count) {
  std::lock_guard<std::mutex> lock(g_captureLock);
  if (!g_file || count == 0) return;
  // Little-endian samples, whatever the host.
  uint8_t chunk[4096];
  uint32_t done = 0;
  while (done < count * 2) {
    uint32_t n = std::min<uint32_t>(count * 2 - done, sizeof chunk / 2);
    for (uint32_t i = 0; i < n; ++i) Put16(chunk + 2 * i, uint16_t(frames[done + i]));
    fwrite(chunk, 2, n, g_file);
    done += n;
  }
  g_dataBytes += uint64_t(count) * 4;
  g_sinceFixup += count;
  // Counted in frames, so g_rate of them make one second.
  if (g_sinceFixup >= g_rate) {
    g_sinceFixup = 0;
    WriteHeaderWithCaptureLock();
  }
}

void CaptureFlush() {
  std::lock_guard<std::mutex> lock(g_captureLock);
  WriteHeaderWithCaptureLock();
}

}  // namespace dsmix
