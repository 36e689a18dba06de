// The countdown, the score digits and the bubble gauges.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>

#include <cstdlib>
#include <string>

#include "plat.h"
#include "stage/hud.h"

namespace {

std::string CountdownText() {
  std::string s;
  for (int i = 0; char c = CountdownChar(i); ++i) s += c;
  return s;
}

void AdvanceMs(uint64_t ms) { plat::AdvanceVirtualClock(ms * 1000); }

TEST(Countdown, CountsWholeSecondsOneTickBehindAndStopsAtZero) {
  ASSERT_TRUE(plat::Driver().virtualClock);
  StartCountdown(180, 3);
  EXPECT_EQ(CountdownText(), "180");
  EXPECT_EQ(TickCountdown(), 180);
  AdvanceMs(999);
  EXPECT_EQ(TickCountdown(), 180);
  AdvanceMs(1);
  // The second has passed, but the test uses the time seen by the previous tick.
  EXPECT_EQ(TickCountdown(), 180);
  EXPECT_EQ(TickCountdown(), 179);
  EXPECT_EQ(CountdownText(), "179");
  for (int i = 0; i < 200; ++i) {
    AdvanceMs(1000);
    TickCountdown();
    TickCountdown();
  }
  EXPECT_EQ(TickCountdown(), 0);
  EXPECT_EQ(CountdownText(), "0");
  FreeCountdown();
  FreeCountdown();  // a second call does nothing
  EXPECT_EQ(CountdownChar(0), 0);
}

TEST(Countdown, ValueWiderThanItsDigitsStaysWhole) {
  StartCountdown(123456, 3);
  EXPECT_EQ(CountdownText(), "123456");
  FreeCountdown();
}

TEST(ScoreDigits, FormatsFixedWidthAndWalksThePositions) {
  ASSERT_EQ(InitScoreDigits(7, 60.0f, 40.0f, 20.0f), 1);
  struct Case {
    int value;
    const char* text;
  } cases[] = {
      {1234, "0001234"}, {0, "0000000"}, {9999999, "9999999"},
      // Outside the seven digits the text keeps its width instead of running over.
      {10000000, "9999999"}, {2147483647, "9999999"}, {-5, "0000000"},
  };
  for (const Case& c : cases) {
    FormatScoreDigits(c.value);
    std::string text;
    float x = -1, y = -1;
    int i = 0;
    for (char ch; (ch = NextScoreDigit(&x, &y, i)) != 0; ++i) {
      text += ch;
      EXPECT_FLOAT_EQ(x, 60.0f + 20.0f * i);
      EXPECT_FLOAT_EQ(y, 40.0f);
    }
    EXPECT_EQ(text, c.text) << c.value;
    EXPECT_EQ(i, 7);
  }
  FreeScoreDigits();
  float x = 0, y = 0;
  EXPECT_EQ(NextScoreDigit(&x, &y, 0), 0);
  FreeScoreDigits();
}

TEST(BubbleGauge, SurfaceFollowsTheValue) {
  BubbleGauge g{};
  g.Init(580, 605, 1000, 59, 222);
  srand(1);
  // Full: the surface is at the top; a bubble low in the bar survives.
  ASSERT_EQ(g.Spawn(590, 270), 1);
  g.Update(1000);
  EXPECT_FLOAT_EQ(g.GetY(0), 269.0f);
  // Empty: the surface is at top + height, so a bubble just above the bottom bursts at once.
  g.Update(0);
  EXPECT_FLOAT_EQ(g.GetX(0), -100.0f);
  EXPECT_FLOAT_EQ(g.GetY(0), -100.0f);
  EXPECT_EQ(g.GetStyle(0), 255);
  // Half: the surface is at 59 + 222 - 111 = 170.
  ASSERT_EQ(g.Spawn(590, 171), 1);
  g.Update(500);  // y 170: not above the surface
  EXPECT_FLOAT_EQ(g.GetY(0), 170.0f);
  g.Update(500);  // y 169: burst
  EXPECT_EQ(g.GetStyle(0), 255);
}

TEST(BubbleGauge, SevenAtMostAndStaysInItsBand) {
  BubbleGauge g{};
  g.Init(520, 535, 1000, 155, 140);
  srand(7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(g.Spawn(520, 290), 1);
  EXPECT_EQ(g.Spawn(520, 290), 0);
  for (BYTE i = 0; i < 7; ++i) EXPECT_LE(g.GetStyle(i), 1);
  for (int frame = 0; frame < 130; ++frame) {
    g.Update(1000);
    for (BYTE i = 0; i < 7; ++i) {
      if (g.GetStyle(i) == 255) continue;
      // A sideways step out of the band is taken back in the same update.
      EXPECT_GE(g.GetX(i), 520.0f);
      EXPECT_LE(g.GetX(i), 535.0f);
    }
  }
}

}  // namespace
