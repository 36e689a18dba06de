// Fixtures for the sound library's tests: WAVE and Ogg files made in the test, the captured
// mixer output, and a device on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Tonewell.h"
#include "plat.h"

namespace soundtest {

// This process's own temporary folder.
const std::string& TempDir();
std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes);

struct WaveSpec {
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 44100;
  uint16_t bits = 16;
  uint32_t fmtSize = 16;  // 16, 18 (cbSize present) or 40 (extensible)
  uint16_t cbSize = 0;
  std::vector<uint8_t> beforeData;  // whole chunks between "fmt " and "data"
  int64_t claimedDataSize = -1;      // the data chunk's size field; -1: the real size
};
std::vector<uint8_t> WaveBytes(const WaveSpec& spec, const std::vector<uint8_t>& samples);
std::vector<uint8_t> Chunk(const char id[4], const std::vector<uint8_t>& payload);
std::vector<uint8_t> Bytes16(const std::vector<int16_t>& samples);

// An Ogg Vorbis file of interleaved 16-bit samples, encoded with libvorbisenc.
std::vector<uint8_t> OggBytes(int channels, int rate, const std::vector<int16_t>& samples);

// Interleaved stereo frames captured since the start of the process.
std::vector<int16_t> Capture();
void AdvanceMs(uint64_t ms);

// A device opened with InitDS on the virtual clock; capture() is relative to its start.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::vector<int16_t> Captured() const;  // stereo frames since SetUp
  // Box texts (UTF-8) shown since SetUp, as "caption|text".
  std::vector<std::string> Boxes() const;

  IDirectSound8* ds_ = nullptr;
  IDirectSoundBuffer* primary_ = nullptr;
  size_t start_ = 0;
};

}  // namespace soundtest
