// HUD pieces that keep state between frames: the countdown, the score digits and the bubble
// gauges. They hand out characters, positions and styles; the stage drawing picks the images.
#pragma once

#include <windows.h>

void StartCountdown(int seconds, int digits);
int TickCountdown();
char CountdownChar(int index);
void FreeCountdown();

int InitScoreDigits(int digits, float x, float y, float step);
void FormatScoreDigits(int value);
char NextScoreDigit(float* x, float* y, int index);
void FreeScoreDigits();

struct GaugeBubble {
  int x;
  int y;
  BYTE alive;
  BYTE style;
};

class BubbleGauge {
 public:
  static constexpr int kBubbles = 7;

  void Init(int minX, int maxX, int maxValue, int top, int height);
  BYTE Spawn(int x, int y);
  void Update(int value);
  float GetX(BYTE index) const;
  float GetY(BYTE index) const;
  BYTE GetStyle(BYTE index) const;

  GaugeBubble bubbles[kBubbles];
  int minX;
  int maxX;
  int maxValue;
  int top;
  int height;
};

extern BubbleGauge g_EnergyGauge;
extern BubbleGauge g_BoostGauge;
