// The bubble salvo: twenty homing bubbles launched together by a boss. Its update also
// queues the bubbles and their trails as point sprites, so a salvo that is not updated in a
// frame neither moves nor shows.
#pragma once

#include <windows.h>
#include <d3dx9.h>

class CPlayerCraft;

constexpr int kBubbleCount = 20;
constexpr int kBubbleTrail = 15;

class BubbleSalvo {
 public:
  BubbleSalvo();
  ~BubbleSalvo() {}

  // Launches twenty bubbles from launch's position along its +Z axis, unless a bubble of the
  // previous salvo is still live.
  void Fire(D3DXMATRIX launch);
  // One frame of every live bubble; range: the distance below which a bubble stops homing.
  void Update(CPlayerCraft* player, float range);

  D3DXMATRIX bubbles[kBubbleCount];
  int homing[kBubbleCount];
  D3DXVECTOR3 trails[kBubbleCount][kBubbleTrail];  // newest first
  int ages[kBubbleCount];                          // 0: free slot
  float hitMargin;
  signed char liveCount;
  int burstShown;
};
