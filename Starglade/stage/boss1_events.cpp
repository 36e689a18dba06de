// The scrap machine's cut-scenes: the intro (approach, three camera cuts with the change of
// music, the walk-past) and the death (circling camera, bursts, break-up, the falling crown).
#include <cstdio>
#include <cstdlib>

#include <Tonewell.h>

#include "core/core.h"
#include "stage/boss1.h"
#include "stage/craft.h"
#include "stage/effects.h"
#include "stage/enemy_math.h"
#include "stage/stage_sound.h"
#include "stage/stage_types.h"
#include "toolkit/camera.h"

namespace {

constexpr float kDegree = 0.017453292f;

ScrapRecord* Boss() { return static_cast<ScrapRecord*>(g_StageState.currentBoss); }

}  // namespace

void ApplyCamera(IDirect3DDevice9* device, const D3DXMATRIX& world) {
  g_Camera.world = world;
  g_Camera.ApplyView(device);
  g_Camera.ApplyProjection(device);
}

void StopStageMusic() {
  if (g_StageMusic && g_StageMusic->buffer) g_StageMusic->buffer->Stop();
}

// Reuses the existing g_StageMusic record: the old stream's data has to go before the new file is
// opened into it. If opening fails, the record remains with its old data released.
void StartBossMusic() {
  if (!g_StageMusic) return;
  ReleaseStreamData(g_StageMusic);
  if (!g_SoundDevice || !CreateStreamSoundBuffer(g_SoundDevice, g_StageMusic,
                                                 "DATA/sound/boss.wav")) {
    fprintf(stderr, "DATA/sound/boss.wav: cannot open the boss music; playing on without\n");
    return;
  }
  CreateWriteFuncThread(g_StageMusic);
  if (g_StageMusic->buffer) g_StageMusic->buffer->Play(0, 0, DSBPLAY_LOOPING);
}

// d, the root's distance from (0, 600, 0), picks the branch. The root walks until d is 200 or
// less, stands while eventCounter counts, then walks again once mode is 3. The walk changes
// root->local while d is read from root->world, so the tree's matrices must be updated between
// calls.
void ScrapIntroEvent_Update(IDirect3DDevice9* device) {
  ScrapRecord* r = Boss();
  TreeNode* root = r->model->root;
  const D3DXVECTOR3 r0 = PositionOf(root->world);
  D3DXVECTOR3 toCentre = r0 - D3DXVECTOR3(0, 600.0f, 0);
  const float d = D3DXVec3Length(&toCentre);

  if (r->eventCounter == 0) StopStageMusic();

  if (d > 200.0f || r->mode == 3) {
    D3DXMATRIX identity, turn, eye, camera;
    D3DXMatrixIdentity(&identity);
    float c;
    BuildTurnTowardRotation(&turn, &identity, r0, 360.0f, &c);
    if (r->mode == 3) {
      D3DXMatrixTranslation(&eye, 70.0f, 600.0f, 0);
    } else {
      D3DXMatrixTranslation(&eye, 0, 600.0f, 0);
    }
    D3DXMatrixMultiply(&camera, &turn, &eye);
    ApplyCamera(device, camera);
    D3DXMATRIX step;
    D3DXMatrixTranslation(&step, 0, 0, 3.0f);
    D3DXMatrixMultiply(&root->local, &step, &root->local);
  } else {
    r->eventCounter += 1;
    if (r->eventCounter == 2) StartBossMusic();
    // From mode 0, counts of 50, 100 and 150 give modes 1, 2 and 3. Mode 3 sends the next call to
    // the walking branch, so the counter stops there.
    if (r->eventCounter % 50 == 0) {
      r->mode += 1;
      g_StageState.cutAngle = 0;
      PlayOnce(StageSound(kSoundGatu));
    }
    D3DXMATRIX camera, view;
    // The camera starts 220 behind the origin and the turn swings it round while it keeps facing
    // the centre: mode 0 puts it at x -220, mode 1 at y 220, mode 2 at z 220. Multiplying by
    // root->world last moves that placement onto the machine.
    D3DXMatrixTranslation(&camera, 0, 0, -220.0f);
    if (r->mode < 3) {
      if (r->mode == 0) D3DXMatrixRotationY(&view, 90.0f * kDegree);
      if (r->mode == 1) D3DXMatrixRotationX(&view, 90.0f * kDegree);
      if (r->mode == 2) D3DXMatrixRotationY(&view, -180.0f * kDegree);
      D3DXMatrixMultiply(&camera, &camera, &view);
      D3DXMatrixMultiply(&camera, &camera, &root->world);
    }
    ApplyCamera(device, camera);
    g_StageState.cutAngle += 0.1f;
  }

  // Mode is tested too because d can be just as large during the approach. The counter returns to
  // 0 because the death event uses the same field as its clock.
  if (r->mode == 3 && d > 500.0f) {
    r->eventCounter = 0;
    g_StageState.phase = kPhaseFlight;
    g_StageState.state = kStageBossFight;
    g_StageState.drawHook = nullptr;
    g_StageState.updateHook = nullptr;
  }
}

void ScrapDeathEvent_Update(IDirect3DDevice9* device) {
  ScrapRecord* r = Boss();
  TreeNode* root = r->model->root;
  TreeNode* body = r->parts[kScrapBody];
  TreeNode* crown = r->parts[kScrapCrown];
  const int t = r->eventCounter;

  D3DXMATRIX camera, m, bodyWorld = body->world;
  // The copy gets unit axes so that a scale in the body's matrix cannot stretch the camera's
  // distance of 250.
  NormalizeMatrixAxes(&bodyWorld);
  D3DXMatrixTranslation(&camera, 0, 0, -250.0f);
  D3DXMatrixRotationX(&m, 40.0f * kDegree);
  D3DXMatrixMultiply(&camera, &camera, &m);
  D3DXMatrixRotationY(&m, g_StageState.cutAngle * kDegree);
  D3DXMatrixMultiply(&camera, &camera, &m);
  D3DXMatrixMultiply(&camera, &camera, &bodyWorld);
  ApplyCamera(device, camera);
  g_StageState.cutAngle += 0.5f;

  if (t > 500 && t % 6 == 0) {
    for (D3DXVECTOR3& dir : r->ringDirections) {
      // The longer direction is written back to the record, so the ring widens from burst to
      // burst: the eight bursts from t = 504 to 546 bring it to about 8.2 times its first size.
      dir *= 1.3f;
      D3DXVECTOR3 at;
      D3DXVec3TransformCoord(&at, &dir, &root->world);
      StartExplosion(0, 6.0f, at);
    }
  }

  if (body->meshLoaded && t % 12 == 0) {
    D3DXVECTOR3 p = PositionOf(root->world);
    p.z += rand() % 200 - 100;
    p.y += rand() % 200 - 100;
    p.x += rand() % 200 - 100;
    StartExplosion(1, 5.0f, p);
    const float rect[4] = {0, 0, 256, 248};
    const BYTE colour = static_cast<BYTE>(rand() % 5);
    StartSpriteEffect(rect, 0, 0, 1, 1, 23, 100, colour, 1.5f, 0.08f, p);
  }

  if (t == 550) {
    StopSound(kSoundShake);
    StopSound(kSoundExplodes);
    PlayOnce(StageSound(kSoundExplode2));
    for (TreeNode* part : r->parts) {
      part->meshLoaded = 0;
      StartExplosion(0, 16.0f, PositionOf(part->world));
    }
    g_StageState.drawHook = ScrapDeathEvent_Draw;
    // Set after the loop, so the crown's own explosion still appears at its old place. From here
    // the fall lives in crown->world alone; recomputing that matrix from local would undo it.
    crown->world._41 = 0;
    crown->world._42 = 1200.0f;
    crown->world._43 = 2000.0f;
  }

  if (!body->meshLoaded) {
    D3DXMatrixRotationYawPitchRoll(&m, kDegree, kDegree, kDegree);
    D3DXMatrixMultiply(&crown->world, &m, &crown->world);
    // The tumble above turns the crown in place, and this lowers it along the world's y. From 1200
    // at t = 550 it reaches -156 at t = 1001, when the event ends.
    crown->world._42 -= 3.0f;
  }

  if (t > 1000) {
    g_StageState.updateHook = nullptr;
    g_StageState.drawHook = nullptr;
    StopStageMusic();
    g_StageState.state = kStageCleared;
  }
  r->eventCounter += 1;
}

void ScrapDeathEvent_Draw(IDirect3DDevice9* device) {
  ScrapRecord* r = Boss();
  TreeNode* crown = r->parts[kScrapCrown];
  D3DXMATRIX scale, m;
  // The enlarged copy is drawn with its clockwise faces culled and a material whose colours are
  // all 0, which leaves a black rim around the normal mesh drawn after it.
  D3DXMatrixScaling(&scale, 1.03f, 1.03f, 1.03f);
  D3DXMatrixMultiply(&m, &scale, &crown->world);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  device->SetTransform(D3DTS_WORLD, &m);
  D3DMATERIAL9 outline{};
  outline.Diffuse.a = 1.0f;
  crown->mesh.DrawWithMaterial(device, outline);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetTransform(D3DTS_WORLD, &crown->world);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  crown->mesh.Draw(device);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
}
