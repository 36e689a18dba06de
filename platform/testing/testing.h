// Private to the test driver and its tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plat.h"

namespace plat::testing {

// Frame n of the virtual clock is n * 1e6 / 60 us after the start, rounded to the nearest
// microsecond; a Present advances the clock to the next frame's time.
uint64_t FrameTimeUs(uint64_t n);

// Real-clock pacing: frame k of the current run is due k / 60 s after its start. PaceWait
// gives the microseconds to sleep before the next frame; a frame late by a whole frame or
// more starts a new run at once, so lag never accumulates.
struct Pacer {
  uint64_t startUs = 0;
  uint64_t frame = 0;
};
uint64_t PaceWait(Pacer* p, uint64_t nowUs);

// The screenshot file of a frame: <STARGLADE_SHOTS>/frame-NNNNNN.png.
std::string ShotPath(uint64_t frame);

// One line of the input journal.
struct JournalEvent {
  enum Kind { Key, Axis, Button, Hat, Attach, ClockRate } kind;
  uint64_t frame;
  int index;      // key: virtual key; axis/button: its number
  int32_t value;  // key/button/attach: 1 down (attached), 0 up; axis: -32768..32767; hat;
                  // clock rate: frame periods a Present advances the virtual clock
  int line;       // in the file
};

// Parses a journal. False with "file:line: reason" in *error.
bool ParseJournal(const std::string& text, const std::string& fileName,
                  std::vector<JournalEvent>* out, std::string* error);
// The most frame periods one Present may advance the virtual clock by ("clock rate").
constexpr int kMaxClockRate = 600;

// The virtual key a journal names ("ESCAPE", "A", "F1", "VK_RETURN" ...), 0 when unknown.
int KeyByName(const std::string& name);

// Test hooks: replace the loaded journal and restart the frame count.
void SetJournalForTest(std::vector<JournalEvent> events);
void ResetFramesForTest();

}  // namespace plat::testing
