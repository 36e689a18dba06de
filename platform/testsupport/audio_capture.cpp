/*
 * Points the mixer's capture at a file in the process folder through environment variables, then
 * flushes the mixer and reads that file back, so a test must have called CaptureAudio before it
 * asks for samples.
 */
#include "testsupport/audio_capture.h"

#include <stdlib.h>

#include <cstring>

#include "dsound/mixer.h"

namespace testsupport {
namespace {

// Set from other files' initializers: made on first use.
std::string& CaptureFile() {
  static std::string file;
  return file;
}

}  // namespace

std::string CaptureAudio(bool virtualClock) {
  CaptureFile() = (ProcessFolder() / "out.wav").string();
  if (virtualClock) setenv("STARGLADE_CLOCK", "virtual", 1);
  setenv("STARGLADE_AUDIO_OUT", CaptureFile().c_str(), 1);
  return CaptureFile();
}

std::vector<uint8_t> CapturedWave() {
  dsmix::FlushCapture();
  const std::string bytes = ReadFile(CaptureFile());
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<int16_t> WaveSamples(const std::vector<uint8_t>& wave) {
  // Too short for a header: no samples. Otherwise an odd last byte is dropped, so 51 bytes give
  // (51 - 44) / 2 = 3 samples.
  if (wave.size() < 44) return {};
  std::vector<int16_t> s((wave.size() - 44) / 2);
  if (!s.empty()) memcpy(s.data(), wave.data() + 44, s.size() * 2);
  return s;
}

}  // namespace testsupport
