// The journal's grammar and the real clock's pacing, in process.
#include <gtest/gtest.h>

#include "testing/testing.h"
#include "windows.h"

using plat::testing::JournalEvent;

namespace {

// Feeds short journal texts to ParseJournal and names to KeyByName, then compares events, messages
// and key codes with fixed values. The pacing test passes made-up times to PaceWait, so it needs
// no real clock and does not sleep. No journal is installed or replayed here.
TEST(Journal, ParsesEveryKindOfLine) {
  std::vector<JournalEvent> events;
  std::string error;
  // The text also covers leading blanks, a lower-case name with the VK_ prefix, a trailing comment
  // and a CRLF line end.
  ASSERT_TRUE(plat::testing::ParseJournal(
      "# comment\n\n  12 key F5 down\n13 key vk_escape up # trailing\r\n"
      "14 joy axis 7 32767\n15 joy button 31 up\n16 joy hat centre\n17 joy hat 27000\n"
      "18 joy attach\n19 clock rate 60\n",
      "j", &events, &error))
      << error;
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(events[0].kind, JournalEvent::Key);
  EXPECT_EQ(events[0].frame, 12u);
  EXPECT_EQ(events[0].index, VK_F5);
  EXPECT_EQ(events[0].value, 1);
  EXPECT_EQ(events[0].line, 3);
  EXPECT_EQ(events[1].index, VK_ESCAPE);
  EXPECT_EQ(events[1].value, 0);
  EXPECT_EQ(events[2].kind, JournalEvent::Axis);
  EXPECT_EQ(events[2].index, 7);
  EXPECT_EQ(events[2].value, 32767);
  EXPECT_EQ(events[3].kind, JournalEvent::Button);
  EXPECT_EQ(events[4].value, -1);
  EXPECT_EQ(events[5].value, 27000);
  EXPECT_EQ(events[6].kind, JournalEvent::Attach);
  EXPECT_EQ(events[7].kind, JournalEvent::ClockRate);
  EXPECT_EQ(events[7].value, 60);
}

TEST(Journal, MalformedLinesNameFileAndLine) {
  // Number cases sit at or just past a limit where they can: hat 36000 follows the highest angle
  // 35999, and rates 0 and 601 enclose 1 to 600.
  const struct {
    const char* line;
    const char* reason;
  } cases[] = {
      {"x key A down", "'x' is not a frame number"},
      {"-1 key A down", "'-1' is not a frame number"},
      {"3", "expected 'key', 'joy' or 'clock'"},
      {"3 mouse A down", "expected 'key', 'joy' or 'clock', not 'mouse'"},
      {"3 key A", "expected: FRAME key NAME down|up"},
      {"3 key A sideways", "expected 'down' or 'up', not 'sideways'"},
      {"3 key F25 down", "unknown key 'F25'"},
      {"3 joy axis 8 0", "axis number must be 0 to 7"},
      {"3 joy axis 0 40000", "axis value must be -32768 to 32767"},
      {"3 joy button 32 down", "button number must be 0 to 31"},
      {"3 joy hat 36000", "hat must be"},
      {"3 joy wiggle", "expected: FRAME joy"},
      {"3 clock 5", "expected: FRAME clock rate K"},
      {"3 clock rate 0", "clock rate must be 1 to 600"},
      {"3 clock rate 601", "clock rate must be 1 to 600"},
  };
  for (const auto& c : cases) {
    std::vector<JournalEvent> events;
    std::string error;
    EXPECT_FALSE(plat::testing::ParseJournal(std::string("1 key A down\n# x\n") + c.line + "\n",
                                             "in.journal", &events, &error))
        << c.line;
    // rfind from position 0 matches only at the start, so a reason may be just the beginning of
    // the message.
    EXPECT_EQ(error.rfind(std::string("in.journal:3: ") + c.reason, 0), 0u)
        << c.line << " -> " << error;
  }
}

TEST(Journal, KeyNames) {
  EXPECT_EQ(plat::testing::KeyByName("a"), 'A');
  EXPECT_EQ(plat::testing::KeyByName("7"), '7');
  EXPECT_EQ(plat::testing::KeyByName("RETURN"), VK_RETURN);
  EXPECT_EQ(plat::testing::KeyByName("enter"), VK_RETURN);
  EXPECT_EQ(plat::testing::KeyByName("VK_LEFT"), VK_LEFT);
  EXPECT_EQ(plat::testing::KeyByName("F12"), VK_F12);
  EXPECT_EQ(plat::testing::KeyByName("numpad4"), VK_NUMPAD4);
  EXPECT_EQ(plat::testing::KeyByName("F0"), 0);
  EXPECT_EQ(plat::testing::KeyByName("AB"), 0);
}

TEST(Pacing, SleepsToTheNextDueTimeAndNeverBuildsUpLag) {
  // One Pacer serves all the calls below, so each result depends on those before it and their
  // order matters.
  plat::testing::Pacer p;
  const uint64_t t0 = 5'000'000;
  EXPECT_EQ(plat::testing::PaceWait(&p, t0), 0u);             // the first frame starts the schedule
  // 16667 - 1000 = 15667 us remain.
  EXPECT_EQ(plat::testing::PaceWait(&p, t0 + 1000), 15667u);  // due at t0 + 16667
  // Slept exactly: frame 2 is due at t0 + 33333, with no drift from rounding.
  EXPECT_EQ(plat::testing::PaceWait(&p, t0 + 16667), 16666u);
  // A little late (5 ms): no sleep, the schedule holds (frame 4 due at t0 + 66667).
  EXPECT_EQ(plat::testing::PaceWait(&p, t0 + 55000), 0u);
  // 66667 - 60000 = 6667: the 5 ms delay of frame 3, due at t0 + 50000, did not move frame 4.
  EXPECT_EQ(plat::testing::PaceWait(&p, t0 + 60000), 6667u);
  // Half a second stalled: the schedule restarts from now instead of rushing 30 frames.
  const uint64_t t1 = t0 + 566667;
  // Frame 5 was due at t0 + 83333, so this call is 483334 us late, far more than one frame.
  EXPECT_EQ(plat::testing::PaceWait(&p, t1), 0u);
  // The new run started at t1, so its next frame is due at t1 + 16667, and 16667 - 10 = 16657.
  EXPECT_EQ(plat::testing::PaceWait(&p, t1 + 10), 16657u);
}

}  // namespace
