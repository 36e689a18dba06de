// The mixer's captured output for sound tests: everything it plays written to a WAVE file in
// this process's own temporary folder, read back as samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/temp_folder.h"

namespace testsupport {

// Switches the capture on (STARGLADE_AUDIO_OUT), and the virtual clock with it when asked;
// returns the capture file. The platform reads its switches once: call this from a
// namespace-scope initializer, before anything asks.
std::string CaptureAudio(bool virtualClock = true);

// The capture file as it stands, after the mixer has written out what it holds.
std::vector<uint8_t> CapturedWave();
// The interleaved stereo 16-bit samples of a capture file, after its 44-byte header.
std::vector<int16_t> WaveSamples(const std::vector<uint8_t>& wave);
inline std::vector<int16_t> CapturedSamples() { return WaveSamples(CapturedWave()); }

}  // namespace testsupport
