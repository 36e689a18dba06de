// The stage HUD: score, countdown, aiming cursor, energy and boost bars with their bubbles,
// the instrument cluster, missiles ready, lock-on view and the "clear" image.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "stage/hud.h"
#include "stage/stage_hud.h"

namespace {

// Draws the HUD from back to front in one pass, so later images cover earlier ones. The same pass
// moves the animation on: the shown score, wave, needles and bubbles advance one step per call,
// which ties their speed to the frame rate. Most images are fetched by number, which depends on
// the order the textures were stored in, while digits are found by file name. HudView brings in
// the craft, missile and enemy values, which are only read here.
constexpr float kRad = 0.017453292f;

// Borrows the sprite and the store without owning them. Id, Turning and Digit all end in Draw, so
// its checks for a missing image cover them too.
struct HudSprite {
  ID3DXSprite* sprite;
  Texture_Manager* store;

  // One sprite draw; nothing is drawn for a missing image or an empty source rectangle.
  void Draw(IDirect3DTexture9* texture, const RECT* src, float x, float y,
            D3DCOLOR color = 0xFFFFFFFF, const D3DXVECTOR2* scale = nullptr,
            const D3DXVECTOR2* centre = nullptr, float degrees = 0.0f) {
    if (!texture) return;
    // A nearly empty bar reaches this: energy 4 gives 4 * 222 / 1000 = 0 rows.
    if (src && (src->right <= src->left || src->bottom <= src->top)) return;
    D3DXVECTOR2 at(x, y);
    sprite->Draw(texture, src, scale, centre, degrees * kRad, &at, color);
  }
  void Id(int id, float x, float y, D3DCOLOR color = 0xFFFFFFFF,
          const D3DXVECTOR2* scale = nullptr) {
    Draw(store->GetTexture(id), nullptr, x, y, color, scale);
  }
  void Turning(int id, float x, float y, float cx, float cy, float degrees) {
    D3DXVECTOR2 centre(cx, cy);
    Draw(store->GetTexture(id), nullptr, x, y, 0xFFFFFFFF, nullptr, &centre, degrees);
  }
  void Digit(char c, float x, float y) {
    char name[8];
    snprintf(name, sizeof name, "%c.png", c);
    Draw(store->FindTexture(name), nullptr, x, y);
  }
};

}  // namespace

void DrawStageHud(ID3DXSprite* sprite, Texture_Manager* store, HudState* hud, StageState* s,
                  const HudView& v) {
  HudSprite h{sprite, store};
  const D3DXVECTOR2 half(0.5f, 0.5f);

  // 1. Score.
  s->shownScore += 1;
  // The shown score climbs by one per frame, and drops at once if the real score is lower.
  if (s->shownScore > s->score) s->shownScore = s->score;
  FormatScoreDigits(s->shownScore);
  float x = 0.0f, y = 0.0f;
  for (int i = 0;; ++i) {
    // Each call may move x and y for the digit it returns, so the digits must be fetched in order,
    // after FormatScoreDigits. A zero character ends the number.
    char c = NextScoreDigit(&x, &y, i);
    if (!c) break;
    h.Digit(c, x, y);
  }

  // 2. Countdown.
  for (int i = 0;; ++i) {
    char c = CountdownChar(i);
    if (!c) break;
    h.Digit(c, 290.0f + 20.0f * static_cast<float>(i), 0.0f);
  }

  // 3. Aiming cursor.
  h.Id(13, 302.5f + 30.0f * v.yawRate, 222.5f + 30.0f * v.pitchRate, 0xFFFFFFFF, &half);

  // 4, 5. Energy bar and the wave on it.
  // Energy below 0 (hurt again in the frame before the game over) shows an empty bar.
  int eh = (v.energy > 0 ? v.energy : 0) * 222 / 1000;
  // The bottom edge stays at 281 while the height changes: energy 500 gives eh = 111 and a top
  // edge at 170.
  RECT bar = {0, 0, 41, eh};
  h.Draw(store->GetTexture(1), &bar, 573.0f, static_cast<float>(281 - eh), 0x9FFFFFFF);
  // A window 40 wide slides over the wave image. The offset runs from 0 to 159 and wraps, so the
  // window reaches column 199 at most.
  RECT wave = {static_cast<LONG>(hud->waveScroll), 0, static_cast<LONG>(hud->waveScroll + 40.0f),
               6};
  h.Draw(store->GetTexture(59), &wave, 574.0f, static_cast<float>(275 - eh), 0x9FFFFFFF);
  hud->waveScroll = static_cast<float>(static_cast<int>(hud->waveScroll + 1.0f) % 160);

  // 6.
  h.Id(2, 574.0f, 59.0f, 0x80FFFFFF);
  h.Id(0, 570.0f, 20.0f);

  // 7, 8. Energy bubbles.
  for (BYTE i = 0; i < 7; ++i) {
    int id = g_EnergyGauge.GetStyle(i) != 0 ? 3 : 58;
    h.Id(id, g_EnergyGauge.GetX(i), g_EnergyGauge.GetY(i), 0x9FFFFFFF);
  }
  // Starts a bubble about once in 96 frames, at x from 580 to 599 near the foot of the bar.
  if (rand() % 96 == 0) {
    int bx = 580 + rand() % 20;
    g_EnergyGauge.Spawn(bx, 280);
  }
  // Runs after drawing, so the bubbles appear at their new places in the next frame.
  g_EnergyGauge.Update(v.energy);

  // 9. Instrument cluster.
  float frame = static_cast<float>(hud->hudFrame);
  h.Turning(4, 550.0f, 360.0f, 26.5f, 26.5f, 2.0f * frame);
  h.Turning(5, 506.0f, 351.0f, 29.3f, 29.3f, -10.0f * frame);
  h.Turning(6, 537.0f, 390.0f, 22.0f, 10.5f, static_cast<float>(hud->swingNeedle));
  h.Id(7, 501.0f, 360.0f);
  // Uses the same pivot as image 6 with the angle negated, so the two swing against each other.
  h.Turning(8, 537.0f, 390.0f, 22.0f, 10.5f, static_cast<float>(-hud->swingNeedle));
  h.Turning(9, 518.0f, 359.0f, 40.8f, 40.8f, frame);
  h.Id(10, 490.0f, 330.0f);
  // The offset centres the sweep: rest at 0 shows as 66 degrees, full throttle at -132 as -66.
  h.Turning(11, 553.0f, 345.0f, 5.5f, 55.0f, static_cast<float>(hud->throttleNeedle + 66));
  h.Turning(12, 555.0f, 329.0f, 3.5f, 71.0f, static_cast<float>(hud->spinNeedle));

  // 10. Needles.
  hud->hudFrame += 1;
  // The step changes only beyond a limit. From 0 in steps of 6 the needle turns back at 72 and at
  // -66. Between the limits the old step stays, so it must start non-zero, as InitStage sets it.
  if (hud->swingNeedle > 70)
    hud->swingStep = -6.0f;
  else if (hud->swingNeedle < -60)
    hud->swingStep = 6.0f;
  hud->swingNeedle = static_cast<int>(static_cast<float>(hud->swingNeedle) + hud->swingStep);
  // spinStep comes from StepThrottleNeedle: -7 with the throttle held, 3 without.
  hud->spinNeedle = static_cast<int>(static_cast<float>(hud->spinNeedle) + hud->spinStep);

  // 11. Boost bar.
  int hb = (v.boostGauge > 0 ? v.boostGauge : 0) * 140 / 1000;
  // Same scheme as the energy bar, with 140 rows for a gauge of 1000 and the bottom edge fixed at
  // 295.
  RECT boost = {0, 0, 26, hb};
  h.Draw(store->GetTexture(60), &boost, 522.0f, static_cast<float>(295 - hb), 0x9FFFFFFF);
  h.Id(61, 520.0f, 130.0f);
  h.Id(62, 522.0f, 155.0f, 0x8FFFFFFF);

  // 12, 13. Boost bubbles.
  for (BYTE i = 0; i < 7; ++i)
    h.Id(63, g_BoostGauge.GetX(i), g_BoostGauge.GetY(i), 0x9FFFFFFF);
  if (rand() % 96 == 0) {
    int bx = 533 + rand() % 15;
    g_BoostGauge.Spawn(bx, 290);
  }
  g_BoostGauge.Update(v.boostGauge);

  // 14. Missiles ready.
  for (int i = 0; i < 8 - v.missilesInFlight; ++i)
    h.Id(54, 10.0f, static_cast<float>(450 - 18 * i), 0xFFFFFFFF, &half);

  // 15. Lock-on view.
  if (!v.boosting) {
    for (const EnemyNode* n = v.firstEnemy; n; n = n->next) {
      // Leaves out nodes whose screen depth is not positive and those without hit points.
      if (n->screen.z > 0.0f && n->hp > 0)
        h.Id(22, n->screen.x - 8.0f, n->screen.y - 8.0f, 0xAF00FF00, &half);
    }
    // The markers go through the same sprite, so this has to stay between its Begin and End.
    if (v.drawLockMarkers) v.drawLockMarkers(sprite);
  }

  // 16, 17.
  if (s->state == kStageCleared) h.Id(66, 104.0f, 205.0f);
  h.Id(67, 0.0f, 40.0f);
}
