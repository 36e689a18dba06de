// The HUD pieces: the countdown of whole seconds, the score digits and the bubble gauges.
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>

#include "stage/hud.h"

namespace {

// The countdown.
int g_CountValue = 0;
DWORD g_CountTickTime = 0;
DWORD g_CountSeenTime = 0;
char* g_CountText = nullptr;
size_t g_CountTextSize = 0;

// The score digits.
float g_ScoreX = 0.0f;
float g_ScoreY = 0.0f;
float g_ScoreStep = 0.0f;
int g_ScoreDigits = 0;
char* g_ScoreText = nullptr;

// The largest value that fits the given number of decimal digits (9 digits at most in an int).
int LargestOfDigits(int digits) {
  int v = 1;
  for (int i = 0; i < digits && i < 9; ++i) v *= 10;
  return v - 1;
}

void FormatCountdown() {
  if (g_CountText) snprintf(g_CountText, g_CountTextSize, "%d", g_CountValue);
}

}  // namespace

void StartCountdown(int seconds, int digits) {
  FreeCountdown();
  g_CountValue = seconds;
  g_CountTickTime = g_CountSeenTime = timeGetTime();
  // Room for the digit count and, whatever the value, for any int: the text never overruns.
  g_CountTextSize = static_cast<size_t>(digits > 11 ? digits : 11) + 1;
  g_CountText = static_cast<char*>(calloc(g_CountTextSize, 1));
  FormatCountdown();
}

int TickCountdown() {
  if (g_CountSeenTime - g_CountTickTime >= 1000) {
    g_CountValue -= 1;
    if (g_CountValue < 0) g_CountValue = 0;
    g_CountTickTime = g_CountSeenTime = timeGetTime();
    FormatCountdown();
    return g_CountValue;
  }
  g_CountSeenTime = timeGetTime();
  return g_CountValue;
}

char CountdownChar(int index) {
  if (!g_CountText || index < 0 || static_cast<size_t>(index) >= g_CountTextSize) return 0;
  return g_CountText[index];
}

void FreeCountdown() {
  free(g_CountText);
  g_CountText = nullptr;
  g_CountTextSize = 0;
}

int InitScoreDigits(int digits, float x, float y, float step) {
  FreeScoreDigits();
  g_ScoreDigits = digits > 0 ? digits : 1;
  g_ScoreX = x;
  g_ScoreY = y;
  g_ScoreStep = step;
  g_ScoreText = static_cast<char*>(calloc(static_cast<size_t>(g_ScoreDigits) + 1, 1));
  return 1;
}

void FormatScoreDigits(int value) {
  if (!g_ScoreText) return;
  // The text holds exactly the digit count: a score outside 0 .. 10^digits - 1 is shown at
  // the nearest end instead of running past the buffer.
  int top = LargestOfDigits(g_ScoreDigits);
  if (value < 0) value = 0;
  if (value > top) value = top;
  snprintf(g_ScoreText, static_cast<size_t>(g_ScoreDigits) + 1, "%.*d", g_ScoreDigits, value);
}

char NextScoreDigit(float* x, float* y, int index) {
  if (index == 0) {
    *x = g_ScoreX;
    *y = g_ScoreY;
  } else {
    *x += g_ScoreStep;
  }
  if (!g_ScoreText || index < 0 || index > g_ScoreDigits) return 0;
  return g_ScoreText[index];
}

void FreeScoreDigits() {
  free(g_ScoreText);
  g_ScoreText = nullptr;
}

void BubbleGauge::Init(int minX_, int maxX_, int maxValue_, int top_, int height_) {
  minX = minX_;
  maxX = maxX_;
  maxValue = maxValue_;
  top = top_;
  height = height_;
}

BYTE BubbleGauge::Spawn(int x, int y) {
  for (GaugeBubble& b : bubbles) {
    if (b.alive) continue;
    b.x = x;
    b.y = y;
    b.alive = 1;
    b.style = static_cast<BYTE>(rand() % 2);
    return 1;
  }
  return 0;
}

void BubbleGauge::Update(int value) {
  for (GaugeBubble& b : bubbles) {
    if (!b.alive) continue;
    b.y -= 1;
    if (rand() % 10 == 0) {
      b.x += rand() % 3 - 1;
      if (b.x < minX)
        b.x += 1;
      else if (b.x > maxX)
        b.x -= 1;
    }
    int surface = top + height - (maxValue ? value * height / maxValue : 0);
    if (b.y < surface) b.alive = 0;
  }
}

float BubbleGauge::GetX(BYTE index) const {
  if (index >= kBubbles || !bubbles[index].alive) return -100.0f;
  return static_cast<float>(bubbles[index].x);
}

float BubbleGauge::GetY(BYTE index) const {
  if (index >= kBubbles || !bubbles[index].alive) return -100.0f;
  return static_cast<float>(bubbles[index].y);
}

BYTE BubbleGauge::GetStyle(BYTE index) const {
  if (index >= kBubbles || !bubbles[index].alive) return 255;
  return bubbles[index].style;
}
