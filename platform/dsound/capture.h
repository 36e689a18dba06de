// STARGLADE_AUDIO_OUT: everything the mixer produces, also written to a 16-bit stereo WAVE
// file. The header's sizes are fixed up every second of audio, when the last device closes
// and at exit, so the file is a valid WAVE file at any of those points.
#pragma once

#include <cstdint>

namespace dsmix {

// Opens the file named by the driver's audioOut on first use (no-op without one).
void CaptureStart(uint32_t rate);
void CaptureWrite(const int16_t* frames, uint32_t count);
// Writes the header's sizes and flushes the file.
void CaptureFlush();

}  // namespace dsmix
