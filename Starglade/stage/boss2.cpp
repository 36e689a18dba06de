// The sea creature: loading, the start of the fight, the six part updates, the body's draw and
// the release.
#include "stage/boss2.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "stage/craft.h"
#include "stage/enemy.h"
#include "stage/enemy_math.h"
#include "stage/stage_file.h"
#include "stage/stage_sound.h"
#include "stage/stage_types.h"
#include "toolkit/camera.h"
#include "toolkit/texture_manager.h"

// LoadBoss2 stores the match for entry i in parts[i], so the order must follow the part indexes in
// boss2.h. Boss2Loaded tests for missing nodes and would not notice two swapped names.
const char* const kBoss2NodeNames[kBoss2NodeCount] = {
    "karada_x.x", "mude_x.x", "hude_x.x", "atama_x.x", "h_me_x.x", "m_me_x.x", "Fow.x"};
const int kBoss2PartHP[kBoss2PartCount] = {6000, 2000, 2000, 2000, 6000, 6000};

namespace {

constexpr float kDegree = 0.017453292f;
constexpr float kBeamWidth = 0.2f;

struct PartRow {
  float radius;
  EnemyUpdateFn update;
  EnemyDrawFn draw;
};

// Rows are indexed by part. The null draws are deliberate: Boss2Body_Draw draws the tree from its
// root, along with both beams. The two eyes share one update, which tells them apart through
// IndexOf.
const PartRow kParts[kBoss2PartCount] = {
    {6, Boss2Body_Update, Boss2Body_Draw}, {4, Boss2RightArm_Update, nullptr},
    {4, Boss2LeftArm_Update, nullptr},     {20, Boss2Head_Update, nullptr},
    {10, Boss2Eye_Update, nullptr},        {10, Boss2Eye_Update, nullptr},
};

Boss2Record* Record(EnemyNode* node) { return static_cast<Boss2Record*>(node->extra); }

// The shared ending of a surviving part update.
void Sync(EnemyNode* node) {
  // Copies in both directions: the node takes its place from the tree, and the record takes the
  // node's hit points. Damage to a node reaches the body's total only through this copy.
  Boss2Record* r = Record(node);
  const int i = IndexOf(node);
  node->world = r->parts[i]->world;
  r->partHP[i] = node->hp;
}

void UpdateArm(EnemyNode* node) {
  // An arm at exactly 0 still lives. Sync runs after the death mark as well, so the final negative
  // value stays in partHP and counts in the total.
  if (node->hp < 0) node->dead = 1;
  Sync(node);
}

void StartRipple(Boss2Record* r, SpriteEffect* e) {
  const D3DXVECTOR3 root = PositionOf(r->model->root->world);
  const float dz = (rand() % 400 - 200) / 10.0f;
  const float dx = (rand() % 200 - 100) / 10.0f;
  const D3DXVECTOR3 at(root.x + dx, -2996.0f, root.z + dz);
  const float rect[4] = {0, 0, 64, 64};
  InitSpriteEffect(e, rect, 90.0f, 0, 1, 0, g_TextureManager.GetTexture(55), 100, 5, 0.5f,
                   0.02f, &at);
  // The 0 goes with a record lent from the boss's own ripples array; StartWaterColumn passes 1
  // with a record it has allocated. A lent ripple is free again when its counter is 0.
  SpawnEffect(kEffectSprite, 0, e);
}

}  // namespace

Boss2Record::Boss2Record()
    : load(nullptr), release(nullptr), parts{}, model(nullptr), partHP{}, totalHP(0),
      frameCounter(0), sinkVelocity(0, 0.4f, -0.1f), fallVelocities{}, splashDone(0) {
  for (SpriteEffect& e : ripples) e.counter = 0;
}

void LoadBoss2(Boss2Record* r, IDirect3DDevice9* device, CPlayerCraft* craft) {
  r->model = NewTreeData(device);
  TreeData* tree = r->model;
  if (tree) tree->Load(tree, "boss2.mdf", device, 1);
  r->load = LoadBoss2;
  r->release = ReleaseBoss2;
  if (tree && tree->root) {
    D3DXMATRIX down;
    D3DXMatrixTranslation(&down, 0, kBoss2StartY, 0);
    D3DXMatrixMultiply(&tree->root->local, &down, &tree->root->local);
    // A name the file lacks binds nothing here (the record then counts as not loaded), not
    // the previous selection: a creature bound to the wrong nodes could not be fought.
    for (int i = 0; i < kBoss2NodeCount; ++i) {
      tree->current = nullptr;
      tree->SelectNodeByName(tree, &tree->root, kBoss2NodeNames[i]);
      r->parts[i] = tree->current;
    }
    tree->current = tree->root;
    // Gives the nodes world matrices that include the lowered root; StartBoss2 and the cut-scenes
    // read those matrices.
    tree->UpdateMatrices(&tree->root);
  }
  r->totalHP = 1;
  r->frameCounter = 0;
  r->sinkVelocity = D3DXVECTOR3(0, 0.4f, -0.1f);
  r->splashDone = 0;
  craft->boosting = 0;
  craft->ResetMatrix();
  craft->Translate(0, -2900.0f, -1600.0f);
}

// Has to succeed before StartBoss2 or an event runs, because they use the model and the parts
// without testing for null.
int Boss2Loaded(const Boss2Record* r) {
  if (!r->model || !r->model->root) return 0;  // TreeData::Load reported it
  for (int i = 0; i < kBoss2NodeCount; ++i) {
    if (!r->parts[i]) {
      fprintf(stderr, "boss2.mdf: no node \"%s\"; no boss\n", kBoss2NodeNames[i]);
      return 0;
    }
  }
  return 1;
}

// Deletes the record itself, so it must come from new. Enemy nodes (extra, model) and running
// ripples point into the record or its tree and must not be used afterwards.
void ReleaseBoss2(Boss2Record* r) {
  if (!r) return;
  if (r->model) r->model->Release(r->model);
  r->model = nullptr;
  delete r;
}

void StartBoss2(Boss2Record* r) {
  if (g_EnemyList) g_EnemyList->Clear(g_EnemyList);
  r->totalHP = 0;
  for (SpriteEffect& e : r->ripples) e.counter = 0;
  for (int i = 0; i < kBoss2PartCount; ++i) {
    EnemyNode* node = NewEnemyNode();
    if (!node) continue;
    node->dead = 0;
    // All six nodes share one record, so none of them may free it as its own extra.
    node->ownsExtra = 0;
    node->kind = static_cast<EnemyKind>(kEnemyBossPart + i);
    node->world = r->parts[i]->world;
    node->model = &r->parts[i]->mesh;
    node->extra = r;
    node->draw = kParts[i].draw;
    node->destroyed = nullptr;
    node->radius = kParts[i].radius;
    node->hp = kBoss2PartHP[i];
    node->update = kParts[i].update;
    r->partHP[i] = node->hp;
    r->totalHP += node->hp;
    if (g_EnemyList) {
      g_EnemyList->AddEnemy(g_EnemyList, node);
    } else {
      free(node);
    }
  }
  const float ring[4][3] = {{400, -2930, 0}, {-400, -2930, 0}, {0, -2930, -400}, {0, -2930, 400}};
  for (const auto& p : ring) SpawnEnemy(kEnemyFlyingBase, p[0], p[1], p[2], 2.0f, 0);
  for (int i = 0; i < 5; ++i) SpawnEnemy(kEnemyFlyingBase, -8000.0f, 0, 0, 2.0f, 0);
}

void Boss2RightArm_Update(EnemyNode* node, CPlayerCraft*) { UpdateArm(node); }
void Boss2LeftArm_Update(EnemyNode* node, CPlayerCraft*) { UpdateArm(node); }

void Boss2Head_Update(EnemyNode* node, CPlayerCraft* player) {
  Boss2Record* r = Record(node);
  TreeNode* head = r->parts[kBoss2Head];
  const D3DXVECTOR3 n = PositionOf(node->world);
  if (node->hp < 0) {
    StartExplosion(0, 3.0f, n);
    // Boss2Eye_Update destroys an eye whose entry is not above 0, so these two lines take both
    // eyes down with the head.
    r->partHP[kBoss2Eye0] = 0;
    r->partHP[kBoss2Eye1] = 0;
    PlayAt(StageSound(kSoundExplode2), n);
    node->dead = 1;
    // The sink starts only from the fight itself: over the death or the game over it would
    // take the hook that ends the stage and never end (nothing moves the tree then).
    if (!g_StageState.updateHook) {
      g_StageState.updateHook = Boss2SinkEvent_Update;
      g_StageState.drawHook = nullptr;
    }
  }
  D3DXVECTOR3 t;
  player->GetPosition(&t);
  t.y = 0;
  D3DXMATRIX inverse;
  D3DXMatrixInverse(&inverse, nullptr, &head->world);
  D3DXVECTOR3 l;
  D3DXVec3TransformCoord(&l, &t, &inverse);
  l.y = 0;
  D3DXVec3Normalize(&l, &l);
  float c = l.z;
  // Rounding can push the cosine slightly past 1, and acosf would then return NaN and spoil
  // head->local for good.
  if (c > 1.0f) c = 1.0f;
  if (c < -1.0f) c = -1.0f;
  float a = acosf(c) / kDegree;
  // Limits the turn to 1.2 degrees a frame. A craft 30 degrees off on the negative x side gives a
  // = 30, cut to 1.2, then -1.2 by the sign of l.x, since acosf alone cannot tell the sides apart.
  if (a > 1.2f) a = 1.2f;
  if (l.x < 0) a = -a;
  D3DXMATRIX turn;
  D3DXMatrixRotationY(&turn, a * kDegree);
  D3DXMatrixMultiply(&head->local, &turn, &head->local);
  // Also runs on the frame of death: it stores the negative hp that Boss2Body_Update waits for
  // before it fires the salvo.
  Sync(node);
}

void Boss2Eye_Update(EnemyNode* node, CPlayerCraft* player) {
  Boss2Record* r = Record(node);
  const int i = IndexOf(node);
  TreeNode* eye = r->parts[i];
  Boss2Beam& beam = r->beams[i - kBoss2Eye0];
  D3DXVECTOR3 p;
  player->GetPosition(&p);

  D3DXMATRIX turn;
  float c = 0;
  BuildTurnTowardRotation(&turn, &eye->world, p, 0.5f, &c);
  D3DXMatrixMultiply(&eye->local, &turn, &eye->local);
  // Arm sets the shot back to frame 1, so a beam in progress must be left alone. The beam keeps
  // the address of eye->world and so follows the eye as it turns.
  if (beam.shotFrame == 0 && c > 0.9f) beam.Arm(&eye->world);
  beam.Update(kBeamWidth);
  // hitTimer limits the damage: once it is 1, the beam costs no more energy until the timer is
  // back at 0.
  if (beam.HitTest(p, player->radius) && player->hitTimer == 0) {
    player->hitTimer = 1;
    player->energy -= 1;
  }

  // The entry dates from the last Sync, so an eye shot down to 0 is synced once more and destroyed
  // on its next update.
  if (r->partHP[i] > 0) {
    Sync(node);
    return;
  }
  const D3DXVECTOR3 at = PositionOf(eye->world);
  const float rect[4] = {0, 0, 128, 128};
  StartSpriteEffect(rect, 90.0f, 0, 1, 0, 56, 50, 5, 5.0f, 0.05f, at);
  StartExplosion(0, 5.0f, at);
  PlayAt(StageSound(kSoundExplode2), at);
  node->dead = 1;
  eye->meshLoaded = 0;
  // Boss2Body_Draw draws any beam whose shotFrame is not 0, and a dead eye no longer advances its
  // beam, so an unfinished shot would stay frozen on screen.
  beam.shotFrame = 0;
}

void Boss2Body_Update(EnemyNode* node, CPlayerCraft* player) {
  Boss2Record* r = Record(node);
  TreeData* tree = r->model;
  const D3DXVECTOR3 n = PositionOf(node->world);
  // Recomputes the whole tree from the local matrices that the head, the eyes and the sink event
  // change. The other parts do not do this themselves; they copy the results.
  tree->UpdateMatrices(&tree->root);

  if (!g_StageState.updateHook) {
    // The head's entry falls below 0 only as it dies: a head left at exactly 0 still
    // lives, and the salvo waits for it.
    if (r->partHP[kBoss2Head] < 0) {
      D3DXMATRIX down, launch;
      // Tilting by -90 degrees about the emitter's own x axis turns the launch matrix's z axis
      // onto the emitter's y axis.
      D3DXMatrixRotationX(&down, -90.0f * kDegree);
      D3DXMatrixMultiply(&launch, &down, &r->parts[kBoss2Emitter]->world);
      r->salvo.Fire(launch);
    }
    r->salvo.Update(player, 40.0f);
  }

  if (r->frameCounter % 30 == 0) {
    for (SpriteEffect& e : r->ripples) {
      if (e.counter == 0 && rand() % 2 == 0) StartRipple(r, &e);
    }
  }

  r->totalHP = 0;
  // The sum decides the fight, not any single part, and entries below 0 cancel hit points
  // elsewhere: two arms at 2000 each and the body at -4000, with the rest at 0, give 0 and start
  // the death with both arms alive.
  for (int hp : r->partHP) r->totalHP += hp;

  // The death takes over the fight or the sink, never the game over: the stage that was lost
  // stays lost.
  const StageHookFunc hook = g_StageState.updateHook;
  if (r->totalHP <= 0 && (!hook || hook == Boss2SinkEvent_Update)) {
    g_StageState.updateHook = Boss2DeathEvent_Update;
    g_StageState.drawHook = Boss2Event_Draw;
    PlayAt(StageSound(kSoundExplode2), n);
    for (D3DXVECTOR3& v : r->fallVelocities) {
      const float roll = (rand() % 90 - 45) * kDegree;
      const float pitch = (rand() % 90 - 45) * kDegree;
      D3DXMATRIX m;
      D3DXMatrixRotationYawPitchRoll(&m, 0, pitch, roll);
      // Each falling part starts with the same speed, 0.05, thrown upwards but tilted at random by
      // up to 45 degrees on two axes.
      const D3DXVECTOR3 up(0, 0.05f, 0);
      D3DXVec3TransformCoord(&v, &up, &m);
    }
    // The body's node goes, and its draw and tree update go with it; Boss2Event_Draw and
    // Boss2DeathEvent_Update take over both jobs.
    node->dead = 1;
  }
  r->frameCounter += 1;
  Sync(node);
}

void Boss2Body_Draw(EnemyNode* node, IDirect3DDevice9* device) {
  Boss2Record* r = Record(node);
  const D3DXVECTOR3 root = PositionOf(r->model->root->world);
  if (IsSphereInFrustum(&g_ViewFrustum, &root, 200.0f)) {
    r->model->DrawOutlined(&r->model->root, device, 1.04f, 1);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }
  // Kept outside the frustum test, so the spark lines do not depend on the creature's sphere being
  // in view.
  for (Boss2Beam& beam : r->beams) {
    if (beam.shotFrame) beam.Draw(device);
  }
}
