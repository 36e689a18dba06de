// The result scene's animations between the reward script's stops: the drop, the spin-in,
// the pulses and the reward.
#include <windows.h>
#include <mmsystem.h>

#include "shell/result_scene.h"
#include "shell/scene_flow.h"
#include "shell/title_scene.h"
#include "stage/stage_types.h"

namespace {

void Stop(int slot) {
  if (g_SoundSlots[slot]) g_SoundSlots[slot]->Stop();
}

}  // namespace

int ResultStep_Script(IDirect3DDevice9* device, CObject3D* models) {
  DrawResultScene(device, models);
  int r = RunResultDialogue();
  if (r == 2) return kResultNext;  // the script stopped itself
  if (r == 0) return kResultLeave;  // the script has finished
  return kResultStay;
}

// The step ends when either model reaches y = 0, and the other stays where it is. If models[0]
// lands first, the return comes before models[1] is moved in that frame, and ResultStep_SpinIn
// carries on from that position.
int ResultStep_Drop(IDirect3DDevice9* device, CObject3D* models) {
  for (int i = 0; i < 2; ++i) {
    models[i].Translate(0.0f, -0.4f, 0.0f);
    if (models[i].world._42 <= 0.0f) {
      models[i].world._42 = 0.0f;
      DrawResultScene(device, models);
      return kResultNext;
    }
  }
  DrawResultScene(device, models);
  return kResultStay;
}

// The position is read from the matrix before the matrix is rebuilt. From x = -6 the 24th frame
// reaches 0 and ends the step. The scale starts at 1 and loses 0.0625 a frame, so from the 17th
// frame on it is 0 and the model is invisible.
int ResultStep_SpinIn(IDirect3DDevice9* device, CObject3D* models) {
  CObject3D& m = models[1];
  D3DXVECTOR3 p(m.world._41, m.world._42, m.world._43);
  g_SwayStepX += 20.0f;
  if (g_SwayStepX > 360.0f) g_SwayStepX -= 360.0f;
  p.x += 0.25f;
  if (p.x >= 0.0f) {
    m.world._41 = 0.0f;
    g_SwayStepX = g_SwayStepY = 1.0f;
    g_SceneStartTime = g_SceneTime = timeGetTime();
    PlayResultSound(4, DSBPLAY_LOOPING);
    PlayResultSound(5, DSBPLAY_LOOPING);
    DrawResultScene(device, models);
    return kResultNext;
  }
  p.y += 0.5f;
  if (p.y >= 3.0f) {
    PlayResultSound(2, 0);  // once; a buffer still playing goes on
    p.y = 3.0f;
  }
  float s = g_SwayStepY;
  m.ResetMatrix();
  m.RotateY(180.0f);
  m.RotateZ(-g_SwayStepX);
  m.Scale(s, s, s);
  m.Translate(p.x, p.y, p.z);
  s -= 0.0625f;
  g_SwayStepY = s < 0.0f ? 0.0f : s;
  DrawResultScene(device, models);
  return kResultStay;
}

// The size changes at most once per 25 ms, whatever the frame rate. From 1 the height grows to
// 1.25 and 1.5625, which passes 1.5 and flips the phase; it then halves to 0.78 and 0.39, which
// flips the phase back and counts one pulse. The twelfth pulse ends the step.
int ResultStep_Pulse(IDirect3DDevice9* device, CObject3D* models) {
  CObject3D& m = models[0];
  float h = g_SwayStepX;
  float v = g_SwayStepY;
  if (g_ScenePhase == 0 && v > 1.5f) g_ScenePhase = 1;
  if (v < 0.5f && g_ScenePhase == 1) {
    g_ScenePhase = 0;
    g_ResultPulseCount = static_cast<BYTE>(g_ResultPulseCount + 1);
  }
  if (g_SceneTime - g_SceneStartTime >= 25) {
    if (g_ScenePhase == 0) {
      v += v / 4.0f;
      h -= h / 4.0f;
      if (h < 0.8f) h = 0.8f;
    } else {
      v -= v / 2.0f;
      h += h / 2.0f;
      if (h > 3.0f) h = 3.0f;
    }
    g_SceneStartTime = timeGetTime();
  }
  m.ResetMatrix();
  m.Scale(h + 1.0f, v + 1.0f, 1.0f);
  g_SceneTime = timeGetTime();
  if (g_ResultPulseCount >= 12) {
    Stop(4);
    Stop(5);
    g_ResultPulseCount = 0;
    g_SceneStartTime = g_SceneTime = timeGetTime();
    // ResultStep_Reward takes its growth from g_SwayStepX, which has to start at 0.
    h = v = 0.0f;
    m.ResetMatrix();
    m.Scale(1.8f, 1.8f, 1.8f);
    PlayResultSound(3, 0);
    g_SwayStepX = h;
    g_SwayStepY = v;
    DrawResultScene(device, models);
    return kResultNext;
  }
  g_SwayStepX = h;
  g_SwayStepY = v;
  DrawResultScene(device, models);
  return kResultStay;
}

// From x = 0 and y = 2.8, x passes 3 on the 9th frame and the fall begins; on the 20th y would
// drop below 0, so the step ends with the matrix unchanged. The growth reaches 1 on the 16th
// frame, a scale of 2.
int ResultStep_Reward(IDirect3DDevice9* device, CObject3D* models) {
  CObject3D& m = models[2];
  D3DXVECTOR3 p(m.world._41, m.world._42, m.world._43);
  float g = g_SwayStepX + 0.0625f;
  if (g > 1.0f) g = 1.0f;
  g_SwayStepX = g;
  p.x += 0.375f;
  if (p.x > 6.0f) p.x = 6.0f;
  if (p.x > 3.0f) {
    p.y -= 0.25f;
    if (p.y <= 0.0f) {
      DrawResultScene(device, models);  // the model as it stood on the previous frame
      return kResultNext;
    }
  }
  m.ResetMatrix();
  m.Scale(1.0f + g, 1.0f + g, 1.0f + g);
  m.Translate(p.x, p.y, p.z);
  DrawResultScene(device, models);
  return kResultStay;
}
