// The sea creature's cut-scenes: the rise from the sea (with the change of music), the intro
// circling it, the head's sink and the death with its falling arms.
#include <cstdlib>

#include "stage/boss1.h"  // StartBossMusic, StopStageMusic
#include "stage/boss2.h"
#include "stage/craft.h"
#include "stage/effects.h"
#include "stage/enemy_math.h"
#include "stage/stage_sound.h"
#include "stage/stage_types.h"
#include "toolkit/camera.h"
#include "toolkit/texture_manager.h"

namespace {

constexpr float kDegree = 0.017453292f;
constexpr float kSprayY = -2996.0f;

Boss2Record* Boss() { return static_cast<Boss2Record*>(g_StageState.currentBoss); }

float Shake() {
  // Keeps the modulus from being 0. With range 200 and offset 100 the result runs from -0.1 to
  // 0.099 degrees.
  const int range = g_StageState.shakeRange > 0 ? g_StageState.shakeRange : 1;
  return (rand() % range - g_StageState.shakeOffset) / 1000.0f;
}

void RingOnTheWater() {
  const float rect[4] = {0, 0, 128, 128};
  StartSpriteEffect(rect, 90.0f, 0, 1, 0, 56, 90, 5, 6.0f, 0.5f,
                    D3DXVECTOR3(0, kSprayY, 0));
}

void StartWaterColumn(float width, float growth, const D3DXVECTOR3& axis,
                      const D3DXVECTOR3& at) {
  WaterColumnEffect* e = NewTaskRecord<WaterColumnEffect>();
  // Without memory this one column is left out and the scene goes on.
  if (!e) return;
  InitWaterColumnEffect(e, 1, 0, width, 0, growth, g_TextureManager.GetTexture(65), axis, at);
  SpawnEffect(kEffectWaterColumn, 1, e);
}

// Steps 4, 5, 7 and 8 of the rise, shared with the intro.
void RiseStep(Boss2Record* r) {
  TreeNode* root = r->model->root;
  D3DXMATRIX& l = root->local;
  if (l._42 < kBoss2SurfaceY) {
    l._42 += 0.4f;
  } else {
    // Sets the exact constant after the last step has overshot it, so the comparison with !=
    // further down works. The 205 units from the starting height take about 513 frames at 0.4
    // each.
    l._42 = kBoss2SurfaceY;
  }
  if (r->frameCounter % 12 == 0) {
    const float rect[4] = {0, 0, 64, 64};
    for (int i = 0; i < 10; ++i) {
      const float z = (rand() % 1000 - 500) / 10.0f;
      const float x = (rand() % 1000 - 500) / 10.0f;
      StartSpriteEffect(rect, 0, 0, 1, 1, 55, 100, 5, 0.6f, 0.2f, D3DXVECTOR3(x, kSprayY, z));
    }
  }
  if (r->frameCounter % 60 == 0 && l._42 != kBoss2SurfaceY) RingOnTheWater();
  D3DXMATRIX spin;
  D3DXMatrixRotationY(&spin, 1.6f * kDegree);
  // With spin on the left the creature turns about its own axis and keeps its position.
  D3DXMatrixMultiply(&l, &spin, &l);
  r->model->UpdateMatrices(&r->model->root);
  r->frameCounter += 1;
}

}  // namespace

void Boss2RiseEvent_Update(IDirect3DDevice9* device) {
  Boss2Record* r = Boss();
  const float y = r->model->root->local._42;
  // Called on each frame of the rise, so it has to come before StartBossMusic on the last one; the
  // hook changes there, and the new music is not stopped again.
  StopStageMusic();
  if (IDirectSoundBuffer8* shake = StageSound(kSoundShake)) shake->Play(0, 0, DSBPLAY_LOOPING);

  const float s1 = Shake();
  const float s2 = Shake();
  CObject3D camera;
  camera.ResetMatrix();
  camera.RotateX(50.0f + s1);
  camera.RotateZ(s2);
  camera.Translate(0, -2900.0f, -100.0f);
  ApplyCamera(device, camera.world);

  if (y > -3040.0f) {
    // The range grows twice as fast as the offset, which keeps the shake centred: 100 frames add
    // 1000 and 500, a swing of about half a degree each way.
    g_StageState.shakeRange += 10;
    g_StageState.shakeOffset += 5;
    if (y >= kBoss2SurfaceY) {
      g_StageState.shakeRange = 1;
      g_StageState.shakeOffset = 1;
      StartBossMusic();
      g_StageState.updateHook = Boss2IntroEvent_Update;
    }
  }
  RiseStep(r);
}

void Boss2IntroEvent_Update(IDirect3DDevice9* device) {
  Boss2Record* r = Boss();
  const D3DXMATRIX& l = r->model->root->local;

  const float j2 = (rand() % 14 - 7) / 1000.0f;
  const float j1 = (rand() % 14 - 7) / 1000.0f;
  CObject3D camera;
  camera.ResetMatrix();
  camera.Translate(j1, j2 + g_StageState.cutValue, -32.0f);
  camera.RotateX(-40.0f);
  camera.RotateY(g_StageState.cutAngle);
  D3DXMATRIX world;
  // Multiplying by the root's matrix ties the camera to the creature, so its own circling comes on
  // top of the creature's spin.
  D3DXMatrixMultiply(&world, &camera.world, &l);
  ApplyCamera(device, world);

  g_StageState.cutValue += 0.05f;
  D3DXVECTOR3 heading(l._31, l._32, l._33), z;
  D3DXVec3Normalize(&z, &heading);
  const D3DXVECTOR3 towardCraft(0, 0, -1.0f);
  // The fight waits for two things: cutValue, which needs 600 frames to climb 30, and a heading
  // within about 8 degrees of -z, the side where LoadBoss2 placed the craft. At 1.6 degrees a
  // frame a full turn takes 225 frames, so the second can add up to that many.
  if (g_StageState.cutValue > 30.0f && D3DXVec3Dot(&z, &towardCraft) >= 0.99f) {
    g_StageState.phase = kPhaseFlight;
    g_StageState.state = kStageBossFight;
    g_StageState.drawHook = nullptr;
    g_StageState.updateHook = nullptr;
    StartBoss2(r);
    StopSound(kSoundShake);
  }
  g_StageState.cutAngle += 1.0f;
  RiseStep(r);
}

void Boss2SinkEvent_Update(IDirect3DDevice9* device) {
  Boss2Record* r = Boss();
  TreeNode* head = r->parts[kBoss2Head];
  // This event changes head->local only. The world matrix read here and the frameCounter used
  // below are advanced by Boss2Body_Update, which must keep running during the sink.
  const D3DXVECTOR3 p = PositionOf(head->world);

  // The camera stands 70 behind the creature, 40 above the water, and looks at the head from
  // there (turned from where it stands, not from the world origin, which lies straight above
  // and would point it down at the empty sea).
  D3DXMATRIX back, turn, camera;
  D3DXMatrixTranslation(&back, 0, -2960.0f, -70.0f);
  float c;
  BuildTurnTowardRotation(&turn, &back, p, 360.0f, &c);
  D3DXMatrixMultiply(&camera, &turn, &back);
  ApplyCamera(device, camera);

  D3DXMATRIX tumble;
  D3DXMatrixRotationYawPitchRoll(&tumble, 3.0f * kDegree, 3.0f * kDegree, 0);
  D3DXMatrixMultiply(&head->local, &tumble, &head->local);
  D3DXVECTOR3& v = r->sinkVelocity;
  v.x *= 1.00002f;
  v.z *= 1.00002f;
  // The head is first thrown up: from 0.4 the speed passes 0 after about 67 frames, some 13 units
  // higher, and then it falls.
  v.y -= 0.006f;
  head->local._41 += v.x;
  head->local._42 += v.y;
  head->local._43 += v.z;

  if (r->frameCounter % 7 == 0) StartExplosion(0, 2.0f, p);
  const D3DXVECTOR3 up(0, 1.0f, 0);
  // The band is 10 units deep, so the head can spend several frames in it; splashDone holds the
  // splash to one.
  if (p.y > -3010.0f && p.y < -3000.0f && !r->splashDone) {
    StartWaterColumn(3.5f, 0.02f, up, p);
    for (int i = 0; i < 10; ++i) {
      const float z = static_cast<float>(rand() % 200 - 100);
      const float x = static_cast<float>(rand() % 200 - 100);
      StartWaterColumn(2.5f, 0.02f, up, D3DXVECTOR3(p.x + x, p.y, p.z + z));
    }
    r->splashDone = 1;
  }
  if (p.y < -3100.0f) {
    r->partHP[kBoss2Eye0] = 0;
    r->partHP[kBoss2Eye1] = 0;
    r->splashDone = 0;
    head->meshLoaded = 0;
    // With no hook set, the fight goes on and Boss2Body_Update may fire the salvo.
    g_StageState.updateHook = nullptr;
  }
}

void Boss2DeathEvent_Update(IDirect3DDevice9* device) {
  Boss2Record* r = Boss();
  TreeNode* root = r->model->root;
  D3DXMATRIX camera, m;
  D3DXMatrixTranslation(&camera, 0, 0, -60.0f);
  D3DXMatrixRotationX(&m, 35.0f * kDegree);
  D3DXMatrixMultiply(&camera, &camera, &m);
  D3DXMatrixRotationY(&m, g_StageState.cutAngle * kDegree);
  D3DXMatrixMultiply(&camera, &camera, &m);
  D3DXMatrixMultiply(&camera, &camera, &root->local);
  ApplyCamera(device, camera);
  g_StageState.cutAngle += 1.0f;

  // The order ties each part to its entry in fallVelocities, which Boss2Body_Update filled when
  // the death began.
  TreeNode* const falling[3] = {r->parts[kBoss2RightArm], r->parts[kBoss2LeftArm],
                                r->parts[kBoss2Emitter]};
  for (int k = 0; k < 3; ++k) {
    TreeNode* node = falling[k];
    D3DXVECTOR3& v = r->fallVelocities[k];
    D3DXMatrixRotationYawPitchRoll(&m, 3.0f * kDegree, 3.0f * kDegree, 0);
    D3DXMatrixMultiply(&node->local, &m, &node->local);
    v.x *= 1.0000004f;
    v.z *= 1.0000004f;
    v.y -= 0.001f;
    node->local._41 += v.x;
    node->local._42 += v.y;
    node->local._43 += v.z;
    // Still the place from the last tree update, since the matrices are recomputed after this
    // loop.
    const D3DXVECTOR3 p = PositionOf(node->world);
    if (r->frameCounter % 8 == 0) StartExplosion(0, 0.7f, p);
    // There is no flag here: a part that needs several frames to cross this one unit throws ten
    // columns on each of them.
    if (p.y > -3001.0f && p.y < -3000.0f) {
      D3DXVECTOR3 axis(0, 1.0f, 0);
      for (int i = 0; i < 10; ++i) {
        const float pitch = (rand() % 30 - 15) * kDegree;
        const float roll = (rand() % 30 - 15) * kDegree;
        D3DXMatrixRotationYawPitchRoll(&m, 0, pitch, roll);
        D3DXVECTOR3 turned;
        D3DXVec3TransformCoord(&turned, &axis, &m);
        // Each column leans from the one before it, so the ten fan out in a random walk, not
        // around one fixed upright.
        axis = turned;
        StartWaterColumn(0.2f, 0.004f, axis, p);
      }
    }
  }

  TreeNode* body = r->parts[kBoss2Body];
  TreeNode* arm = r->parts[kBoss2RightArm];
  // The right arm's height serves as the clock for the rest of the scene: below -3000 the body
  // bursts, and clearing meshLoaded keeps that to one time; below -3050 the stage ends.
  if (arm->world._42 < -3000.0f && body->meshLoaded) {
    StartExplosion(1, 4.5f, PositionOf(body->world));
    RingOnTheWater();
    body->meshLoaded = 0;
  }
  // The body's enemy node died when this event began, so the tree has to be updated here, or the
  // falling parts would hang still and the arm would never reach the height that ends the scene.
  r->model->UpdateMatrices(&r->model->root);
  r->frameCounter += 1;

  if (arm->world._42 < -3050.0f) {
    StopStageMusic();
    g_StageState.updateHook = nullptr;
    g_StageState.drawHook = nullptr;
    g_StageState.state = kStageCleared;
  }
}

void Boss2Event_Draw(IDirect3DDevice9* device) {
  Boss2Record* r = Boss();
  // Replaces the draw that went with the body's node; the beams are not drawn here.
  r->model->DrawOutlined(&r->model->root, device, 1.04f, 1);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
}
