// Drawing one stage frame: the cut-scene's drawing, the world, the capture overlays (boost
// blur, closing spin-out, failure slide) and the HUD or the mid-stage dialogue.
#include "core/core.h"
#include "stage/craft.h"
#include "stage/enemy.h"
#include "stage/missiles.h"
#include "stage/stage_file.h"
#include "stage/stage_hud.h"
#include "stage/stage_types.h"
#include "toolkit/toolkit.h"

namespace {

// Renders one frame in layers: cut-scene and enemies, field, craft and sprites, then the overlay,
// then the HUD or dialogue. When boosting, closing or failure needs it, the world goes into
// g_RenderTarget and returns as textured quads placed by the camera matrix. The need is decided
// once per frame, so Begin and End stay paired even if a hook changes the state. The overlay also
// advances frameCount and sets g_CurrentScene to StageLeave, so the length of both endings is
// counted in drawn frames.
struct ColorTexVertex {
  float x, y, z;
  D3DCOLOR color;
  float u, v;
};
// The vertex layout must match kColorTexFvf: 12 bytes of position, 4 of colour and 8 of texture
// coordinates.
static_assert(sizeof(ColorTexVertex) == 24, "ColorTexVertex");
constexpr DWORD kColorTexFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x142

void DrawCaptureQuad(IDirect3DDevice9* device, const D3DXMATRIX& world, D3DCOLOR color) {
  ColorTexVertex quad[4] = {
      {-320.0f, 240.0f, 415.0f, color, 0.0f, 0.0f},
      {320.0f, 240.0f, 415.0f, color, 1.0f, 0.0f},
      {320.0f, -240.0f, 415.0f, color, 1.0f, 1.0f},
      {-320.0f, -240.0f, 415.0f, color, 0.0f, 1.0f},
  };
  device->SetTransform(D3DTS_WORLD, &world);
  device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(ColorTexVertex));
}

// Boosting counts only without an update hook, while closing and failure capture the frame
// regardless of one.
bool CaptureWanted() {
  const StageState& s = g_StageState;
  return (!s.updateHook && g_Player.boosting == 1) || s.state == kStageClosing ||
         s.state == kStageFailed;
}

void DrawLockMarkers(ID3DXSprite* sprite) { g_PlayerMissiles.DrawLockMarkers(sprite); }

}  // namespace

void DrawCaptureOverlay(IDirect3DDevice9* device) {
  StageState& s = g_StageState;
  // Drawing into the target has to end before its texture can be read.
  g_RenderTarget.End(device);
  device->SetTexture(0, g_RenderTarget.GetTexture());
  // The quad's vertex format is set here, not left to whatever was drawn before.
  device->SetFVF(kColorTexFvf);
  const D3DXMATRIX& camera = g_Camera.world;
  D3DXMATRIX m, a, b;

  if (s.state == kStageClosing) {
    float n = static_cast<float>(s.frameCount);
    // Frame 100 is turned by 250 degrees and scaled to about 0.61. The last frame drawn has n =
    // 254, so k stays above zero.
    float k = 1.0f - n / 255.0f;
    D3DXMatrixRotationZ(&a, 2.5f * n * 0.017453292f);
    D3DXMatrixScaling(&b, k, k, 1.0f);
    D3DXMatrixMultiply(&m, &a, &b);
    // The camera matrix comes last, so the picture spins and shrinks about its own centre before
    // it is put in front of the camera.
    D3DXMatrixMultiply(&m, &m, &camera);
    DrawCaptureQuad(device, m, 0xFFFFFFFF);
    s.frameCount += 1;
    if (s.frameCount >= 255) {
      g_CarriedScore = s.score;
      g_CurrentScene = StageLeave;
    }
  } else if (s.state == kStageFailed) {
    if (s.frameCount <= 50) {
      m = camera;
    } else {
      // After 50 still frames the picture sinks one unit per frame; at frame 530 it is 480 units
      // down, its full height.
      D3DXMatrixTranslation(&a, 0.0f, static_cast<float>(50 - s.frameCount), 0.0f);
      D3DXMatrixMultiply(&m, &a, &camera);
    }
    DrawCaptureQuad(device, m, 0xFFFFFFFF);
    s.frameCount += 1;
    if (s.frameCount >= 600) {
      // ReleaseStage does not add 1 after a failed stage, so the next load starts at stage 0.
      g_StageIndex = 0;
      g_CurrentScene = StageLeave;
    }
  } else {
    // Ten translucent copies, scaled from 0.8 to 1.25, spread outwards from the centre as the
    // blur.
    for (int i = 0; i < 10; ++i) {
      float k = 0.8f + 0.05f * static_cast<float>(i);
      D3DXMatrixScaling(&b, k, k, 1.0f);
      D3DXMatrixMultiply(&m, &b, &camera);
      DrawCaptureQuad(device, m, 0x64FFFFFF);
    }
  }
  // The texture must not stay bound, since the next captured frame renders into it.
  device->SetTexture(0, nullptr);
}

void DrawStage(IDirect3DDevice9* device) {
  StageState& s = g_StageState;
  bool capture = CaptureWanted();
  if (capture) g_RenderTarget.Begin(device);

  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  if (s.drawHook) s.drawHook(device);
  if (g_EnemyList) g_EnemyList->DrawAll(g_EnemyList->head, device);
  g_PlayerMissiles.DrawMissiles(device, &g_StageMeshes[kMeshMissile]);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);

  g_StageData.Draw(device);

  D3DXVECTOR3 at(g_Player.world._41, g_Player.world._42, g_Player.world._43);
  // The sphere test covers the craft, outline and propeller; the wing trails are drawn even when
  // it fails.
  if (IsSphereInFrustum(&g_ViewFrustum, &at, g_Player.radius)) {
    g_Player.SetWorldTransform(device);
    g_Player.Draw(device);
    g_EdgeOutline.Draw(device, g_Player.world);
    g_Player.DrawPropeller(device, &g_StageMeshes[kMeshPropeller]);
  }
  g_Player.DrawWingTrails(device);
  g_SpriteQueue.DrawAll(device);

  if (capture) DrawCaptureOverlay(device);

  if (g_StageSprite) g_StageSprite->Begin();
  if (!s.updateHook && s.phase == kPhaseFlight && s.state != kStageClosing) {
    // Returning here skips End, which is right because Begin was not called without a sprite.
    if (!g_StageSprite) return;
    HudView view;
    view.energy = g_Player.energy;
    view.boostGauge = g_Player.boostGauge;
    view.yawRate = g_Player.yawRate;
    view.pitchRate = g_Player.pitchRate;
    view.boosting = g_Player.boosting;
    view.missilesInFlight = g_PlayerMissiles.inFlight;
    view.firstEnemy = g_EnemyList && g_EnemyList->head ? g_EnemyList->head->next : nullptr;
    view.drawLockMarkers = DrawLockMarkers;
    DrawStageHud(g_StageSprite, &g_TextureManager, &g_HudState, &s, view);
  } else if (s.phase == kPhaseDialogue) {
    // The dialogue's return value becomes the phase, so it decides when flight and the HUD resume.
    s.phase = static_cast<BYTE>(RunStageDialogue());
  }
  if (g_StageSprite) g_StageSprite->End();
}
