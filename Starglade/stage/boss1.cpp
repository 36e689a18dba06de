// The scrap machine: creation, the thirteen part updates and draws, and the release.
#include "stage/boss1.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "stage/craft.h"
#include "stage/effects.h"
#include "stage/enemy.h"
#include "stage/enemy_math.h"
#include "stage/stage_file.h"
#include "stage/stage_sound.h"
#include "stage/stage_types.h"
#include "toolkit/camera.h"
#include "toolkit/sprite_queue.h"
#include "toolkit/texture_manager.h"

// Builds the scrap machine from one model tree and runs its thirteen parts as enemy nodes that
// share a single ScrapRecord. The body steers the machine, adds up the hit points, starts the
// death event and refreshes the tree's matrices; the other parts copy their matrix from the tree
// and add their own attacks or smoke. Hit points travel the other way, from each node into the
// record. A part leaves the enemy list when its mesh flag is cleared, not when its hit points run
// out. The names, the part indexes and the rows of kParts must keep the same order.
const char* const kScrapPartNames[kScrapPartCount] = {
    "kara.x",    "kami.x",    "kao.x",     "l_te.x",    "r_te.x",    "l_asi.x",  "r_asi.x",
    "GunPos1.x", "GunPos2.x", "GunPos3.x", "GunPos4.x", "GunPos5.x", "GunPos6.x"};

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegree = 0.017453292f;

struct PartRow {
  float radius;
  int hp;
  EnemyUpdateFn update;
  EnemyDrawFn draw;
};

// The rows add up to 1600 + 6 x 1200 + 6 x 1000 = 14800 hit points. Parts without a draw function
// appear through ScrapBody_Draw, which draws the whole tree.
const PartRow kParts[kScrapPartCount] = {
    {100, 1600, ScrapBody_Update, ScrapBody_Draw},
    {100, 1200, ScrapCrown_Update, ScrapCrown_Draw},
    {100, 1200, ScrapFace_Update, nullptr},
    {60, 1200, ScrapLeftHand_Update, nullptr},
    {60, 1200, ScrapRightHand_Update, nullptr},
    {80, 1200, ScrapLeftLeg_Update, nullptr},
    {80, 1200, ScrapRightLeg_Update, nullptr},
    {60, 1000, ScrapGun_Update, ScrapGun_Draw},
    {60, 1000, ScrapGun_Update, ScrapGun_Draw},
    {60, 1000, ScrapGun_Update, ScrapGun_Draw},
    {60, 1000, ScrapGun_Update, ScrapGun_Draw},
    {60, 1000, ScrapGun_Update, ScrapGun_Draw},
    {60, 1000, ScrapGun_Update, ScrapGun_Draw},
};

ScrapRecord* Record(EnemyNode* node) { return static_cast<ScrapRecord*>(node->extra); }

// The node whose meshLoaded flag says whether the part still exists.
TreeNode* PresenceNode(ScrapRecord* r, int index) {
  // All six guns depend on the first gun's node: part 9 looks at parts[7], so clearing that one
  // flag removes every gun.
  return index >= kScrapFirstGun ? r->parts[kScrapFirstGun] : r->parts[index];
}

// Vanish rule: a hidden part leaves the enemy list.
bool Vanished(EnemyNode* node) {
  ScrapRecord* r = Record(node);
  if (PresenceNode(r, IndexOf(node))->meshLoaded) return false;
  node->dead = 1;
  return true;
}

// Carries the matrix from tree to node and the hit points from node to record. A part that runs
// before the body in a pass gets the matrices of the pass before.
void Sync(EnemyNode* node) {
  ScrapRecord* r = Record(node);
  const int i = IndexOf(node);
  node->world = r->parts[i]->world;
  r->partHP[i] = node->hp;
}

void Smoke(EnemyNode* node) {
  ScrapRecord* r = Record(node);
  // Only a part with no hit points left smokes, one puff for every 15 counts of the shared counter
  // that the body advances.
  if (node->hp > 0 || r->frameCounter % 15 != 0) return;
  DriftExplosionEffect* e = NewTaskRecord<DriftExplosionEffect>();
  if (!e) return;
  D3DXVECTOR3 at = PositionOf(node->world);
  at.y -= 9.0f;
  InitDriftExplosionEffect(e, 2.0f, 8.0f, D3DXVECTOR3(0, 3.0f, 0), at);
  SpawnEffect(kEffectDriftExplosion, 1, e);
}

void PlaceCraft(CPlayerCraft* craft, float z) {
  craft->ResetMatrix();
  craft->Translate(0, 600.0f, z);
}

void PlayLooping(int slot) {
  if (IDirectSoundBuffer8* b = StageSound(slot)) b->Play(0, 0, DSBPLAY_LOOPING);
}

D3DMATERIAL9 OutlineMaterial() {
  // With everything zero but the alpha, the material reflects and emits nothing, so the outline
  // comes out opaque black.
  D3DMATERIAL9 m;
  memset(&m, 0, sizeof m);
  m.Diffuse.a = 1.0f;
  return m;
}

// Outline pass (scaled 1.03, culled clockwise) and the mesh itself at world.
void DrawOutlinedMesh(IDirect3DDevice9* device, CXMesh* mesh, const D3DXMATRIX& world,
                      bool unlit) {
  D3DXMATRIX scale, m;
  D3DXMatrixScaling(&scale, 1.03f, 1.03f, 1.03f);
  // Scaling comes first, so the mesh grows about its own origin: a point 10 units out moves to
  // 10.3. Culling clockwise faces then leaves the far side of this larger shell, which shows only
  // as a rim around the mesh drawn over it.
  D3DXMatrixMultiply(&m, &scale, &world);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  device->SetTransform(D3DTS_WORLD, &m);
  mesh->DrawWithMaterial(device, OutlineMaterial());
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  if (unlit) device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetTransform(D3DTS_WORLD, &world);
  mesh->Draw(device);
  if (unlit) device->SetRenderState(D3DRS_LIGHTING, TRUE);
}

// Queues two red additive sprites at a point fixed in the hand's own space: one facing the camera
// and one stretched along the hand's z axis. The glow goes on after the hit points reach zero,
// until the mesh flag is cleared.
void UpdateHand(EnemyNode* node) {
  if (Vanished(node)) return;
  Smoke(node);
  D3DXMATRIX offset, m;
  D3DXMatrixTranslation(&offset, -0.2f, 0, -0.7f);
  D3DXMatrixMultiply(&m, &offset, &node->world);
  D3DXVECTOR3 f = PositionOf(m);
  D3DXVECTOR3 a(m._31, m._32, m._33);
  if (IsSphereInFrustum(&g_ViewFrustum, &f, 30.0f)) {
    SpriteItem item{};
    item.right = 64;
    item.bottom = 64;
    item.texture = g_TextureManager.GetTexture(20);
    item.colour = 0xFFFF0000;
    item.mode = kSpriteQuadAdditive;
    CMeshObject facing;
    facing.ResetMatrix();
    facing.Translate(f.x, f.y, f.z);
    facing.AlignForwardTo(&g_Camera.world);
    D3DXMATRIX s;
    D3DXMatrixScaling(&s, 2.0f, 2.0f, 2.0f);
    D3DXMatrixMultiply(&item.world, &s, &facing.world);
    g_SpriteQueue.Add(item);
    // The row still carries the scale of the model tree, so it is brought to unit length before it
    // serves as the billboard's axis.
    D3DXVec3Normalize(&a, &a);
    D3DXMATRIX billboard;
    BuildAxisBillboard(&billboard, &a, &f);
    D3DXMatrixScaling(&s, 1.2f, 4.2f, 1.2f);
    D3DXMatrixMultiply(&item.world, &s, &billboard);
    g_SpriteQueue.Add(item);
  }
  Sync(node);
}

void UpdateLeg(EnemyNode* node) {
  if (Vanished(node)) return;
  Smoke(node);
  Sync(node);
}

}  // namespace

ScrapRecord::ScrapRecord()
    : model(nullptr), parts{}, jawPoint(nullptr), cannon(nullptr), gunRestMatrices{},
      partHP{}, totalHP(0), frameCounter(0), mode(0), bobUp(1), eventCounter(0),
      ringDirections{} {}

int CreateScrap(ScrapRecord** slot, CPlayerCraft* craft, IDirect3DDevice9* device) {
  // The list is emptied before loading is tried, so the old enemies are gone even when this
  // returns 0. In that case *slot and currentBoss keep their former values.
  if (g_EnemyList) g_EnemyList->Clear(g_EnemyList);
  ScrapRecord* r = new (std::nothrow) ScrapRecord();
  if (!r) return 0;
  if (!LoadScrap(r, device)) {
    ReleaseScrap(r);
    return 0;
  }
  *slot = r;
  g_StageState.currentBoss = r;
  craft->boosting = 0;
  // The machine is loaded at height 600 and z 2000, so the craft starts level with it and 4200
  // units away.
  PlaceCraft(craft, -2200.0f);
  return 1;
}

int LoadScrap(ScrapRecord* r, IDirect3DDevice9* device) {
  r->model = NewTreeData(device);
  if (!r->model) return 0;
  TreeData* tree = r->model;
  tree->Load(tree, "scrap.mdf", device, 1);
  if (!tree->root) return 0;
  tree->root->meshLoaded = 0;

  auto find = [tree](const char* name) -> TreeNode* {
    // Cleared first so that the result of an earlier search cannot pass for this one.
    tree->current = nullptr;
    tree->SelectNodeByName(tree, &tree->root, name);
    return tree->current;
  };
  for (int i = 0; i < kScrapPartCount; ++i) r->parts[i] = find(kScrapPartNames[i]);
  r->jawPoint = find("AgoPoint.x");
  r->cannon = find("Taihou.x");
  tree->current = tree->root;
  // Every part needs its node; the guns are all drawn, hit-tested and kept alive through
  // the first gun's mesh, so the other five gun nodes may be meshless markers.
  for (int i = 0; i < kScrapPartCount; ++i) {
    const bool needsMesh = i <= kScrapFirstGun;
    if (!r->parts[i] || (needsMesh && !r->parts[i]->meshLoaded)) {
      fprintf(stderr, "scrap.mdf: part \"%s\" is missing%s; no boss\n", kScrapPartNames[i],
              r->parts[i] ? " its mesh" : "");
      return 0;
    }
  }
  if (!r->jawPoint || !r->cannon) {
    fprintf(stderr, "scrap.mdf: \"%s\" is missing; no boss\n",
            r->jawPoint ? "Taihou.x" : "AgoPoint.x");
    return 0;
  }
  // Keeps the cannon out of the tree's own drawing; its mesh stays loaded for ScrapCrown_Draw.
  // This has to follow the lookup, which needs the node.
  r->cannon->meshLoaded = 0;

  D3DXMATRIX a, b, m;
  // The half turn points the machine's forward z axis towards negative z, where the craft is
  // placed.
  D3DXMatrixRotationY(&a, kPi);
  D3DXMatrixTranslation(&b, 0, 600.0f, 2000.0f);
  D3DXMatrixMultiply(&m, &a, &b);
  D3DXMatrixMultiply(&tree->root->local, &m, &tree->root->local);
  // Later moves are multiplied in front of the body's matrix, so this scale enlarges them too: a
  // step of 0.06 becomes 3 units.
  D3DXMatrixScaling(&a, 50.0f, 50.0f, 50.0f);
  D3DXMatrixMultiply(&r->parts[kScrapBody]->local, &a, &r->parts[kScrapBody]->local);
  tree->UpdateMatrices(&tree->root);

  r->totalHP = 0;
  r->frameCounter = 0;
  r->mode = 0;
  r->eventCounter = 0;
  r->bobUp = 1;
  r->ringDirections[0] = D3DXVECTOR3(0, 0, 1);
  r->ringDirections[1] = D3DXVECTOR3(0, 0, -1);
  r->ringDirections[2] = D3DXVECTOR3(1, 0, 0);
  r->ringDirections[3] = D3DXVECTOR3(-1, 0, 0);
  memset(r->partHP, 0, sizeof r->partHP);

  // All thirteen nodes are made before any is registered: a machine short of a part is not
  // built at all, and no node is left in the list pointing at a record that goes.
  EnemyNode* nodes[kScrapPartCount] = {};
  for (int i = 0; i < kScrapPartCount; ++i) {
    nodes[i] = NewEnemyNode();
    if (!nodes[i]) {
      fprintf(stderr, "scrap.mdf: out of memory for the parts; no boss\n");
      // Entries after the failed one are still null, and free accepts null, so the whole array can
      // be walked.
      for (EnemyNode*& made : nodes) {
        free(made);
        made = nullptr;
      }
      return 0;
    }
  }
  for (int i = 0; i < kScrapPartCount; ++i) {
    EnemyNode* node = nodes[i];
    node->dead = 0;
    // All thirteen nodes share the record, so none may free it; ReleaseScrap does that.
    node->ownsExtra = 0;
    node->kind = static_cast<EnemyKind>(kEnemyBossPart + i);
    node->world = r->parts[i]->world;
    // Guns 2 to 6 may have no mesh of their own, so every gun node points at the first gun's.
    node->model = i >= kScrapFirstGun ? &r->parts[kScrapFirstGun]->mesh : &r->parts[i]->mesh;
    node->destroyed = nullptr;
    node->extra = r;
    node->radius = kParts[i].radius;
    node->hp = kParts[i].hp;
    node->update = kParts[i].update;
    node->draw = kParts[i].draw;
    if (i >= kScrapFirstGun) {
      r->guns[i - kScrapFirstGun].Clear();
      // Taken after UpdateMatrices, so this is the gun's world matrix as loaded, before the fight
      // moves anything.
      r->gunRestMatrices[i - kScrapFirstGun] = node->world;
    }
    r->partHP[i] = node->hp;
    if (g_EnemyList) {
      g_EnemyList->AddEnemy(g_EnemyList, node);
    } else {
      free(node);
    }
  }
  return 1;
}

// Enemy nodes keep pointers to the record and to meshes inside its tree, so none of them may be
// run or drawn after this call.
void ReleaseScrap(ScrapRecord* r) {
  if (!r) return;
  if (r->model) r->model->Release(r->model);
  r->model = nullptr;
  delete r;
}

void ScrapBody_Update(EnemyNode* node, CPlayerCraft* player) {
  ScrapRecord* r = Record(node);
  TreeData* tree = r->model;
  TreeNode* body = r->parts[kScrapBody];
  D3DXVECTOR3 p;
  player->GetPosition(&p);
  D3DXVECTOR3 n = PositionOf(node->world);
  D3DXVECTOR3 diff = n - p;
  const float d = D3DXVec3Length(&diff);
  // The last pass of the body: the craft goes back to its starting place and the node leaves the
  // list.
  if (!body->meshLoaded) {
    PlaceCraft(player, -2200.0f);
    node->dead = 1;
    return;
  }

  // The record's copy dates from the last Sync, so a hit that has emptied the body since then is
  // counted now.
  if (node->hp <= 0) r->partHP[kScrapBody] = 0;
  r->totalHP = 0;
  for (int i = 0; i < kScrapPartCount; ++i) {
    // Without the clamp, a part at -40 would hide 40 points still left in another. Sync copies the
    // negative value back, so this is repeated on each pass.
    if (r->partHP[i] < 0) r->partHP[i] = 0;
    r->totalHP += r->partHP[i];
  }

  // The hook test keeps the event from starting again on later passes, while the total stays at
  // zero.
  if (r->totalHP <= 0 && !g_StageState.updateHook) {
    g_StageState.updateHook = ScrapDeathEvent_Update;
    PlayLooping(kSoundExplodes);
    D3DXMATRIX a, b;
    D3DXMatrixRotationY(&a, kPi);
    D3DXMatrixTranslation(&b, 0, 600.0f, 2000.0f);
    // Both matrices are overwritten rather than multiplied, which drops all roll, turning and
    // travel and puts the machine back where it was loaded, 8500 units from the craft's new place.
    D3DXMatrixMultiply(&tree->root->local, &a, &b);
    D3DXMatrixScaling(&body->local, 50.0f, 50.0f, 50.0f);
    tree->UpdateMatrices(&tree->root);
    PlaceCraft(player, -6500.0f);
  }

  if (IDirectSoundBuffer8* shake = StageSound(kSoundShake)) {
    LONG volume;
    GetDistanceVolume(&n, &volume);
    shake->SetVolume(volume);
    // Play on a buffer that is already looping does not restart it, so calling it on each pass
    // only keeps the sound alive.
    shake->Play(0, 0, DSBPLAY_LOOPING);
  }

  // While a cut-scene hook is set the machine does not steer itself, but its matrices, hit points
  // and counter are still updated below.
  if (!g_StageState.updateHook) {
    if (r->mode == 0) {
      D3DXMATRIX m;
      // The roll is about the same z axis as the advance, so it spins the machine without changing
      // its heading.
      D3DXMatrixRotationZ(&m, 1.0f * kDegree);
      D3DXMatrixMultiply(&body->local, &m, &body->local);
      D3DXMatrixTranslation(&m, 0, 0, 0.06f);
      D3DXMatrixMultiply(&body->local, &m, &body->local);
      // The counter is not reset when a turn ends, so frames spent turning shorten the next
      // advance. A turn from 180 degrees to about 16 takes some 328 frames at half a degree each,
      // leaving little more than 30 for the advance.
      if (r->frameCounter > 360) {
        r->frameCounter = 0;
        r->mode = 1;
      }
    } else {
      D3DXMATRIX inverse;
      // The craft's position in the body's own space gives the turn directly: straight ahead is
      // +z, and the inverse also removes the scale.
      D3DXMatrixInverse(&inverse, nullptr, &node->world);
      D3DXVECTOR3 l;
      D3DXVec3TransformCoord(&l, &p, &inverse);
      if (r->mode == 1) {
        l.y = 0;
      } else {
        l.x = 0;
      }
      D3DXVec3Normalize(&l, &l);
      float q = l.z;
      // Rounding can push the cosine just past 1, where acosf returns NaN and would spoil the
      // body's matrix for good.
      if (q > 1.0f) q = 1.0f;
      if (q < -1.0f) q = -1.0f;
      float a = acosf(q) / kDegree;
      if (a > 0.5f) a = 0.5f;
      // Kept because the next line may set mode to 0, and this frame's rotation must still use the
      // axis the angle was measured for.
      const BYTE turnMode = r->mode;
      if (q > 0.96f || d < 150.0f) r->mode = 0;
      D3DXMATRIX rot;
      if (turnMode == 1) {
        if (l.x < 0) a = -a;
        D3DXMatrixRotationY(&rot, a * kDegree);
      } else {
        // A positive rotation about X tips +z towards -y, so a craft above needs a negative angle,
        // the reverse of the test for Y.
        if (l.y > 0) a = -a;
        D3DXMatrixRotationX(&rot, a * kDegree);
      }
      D3DXMatrixMultiply(&body->local, &rot, &body->local);
    }
  }

  // The parts copy their matrices from the tree, so a change to any local matrix reaches them only
  // through this call.
  tree->UpdateMatrices(&tree->root);
  Sync(node);
  r->frameCounter += 1;
}

void ScrapFace_Update(EnemyNode* node, CPlayerCraft*) {
  ScrapRecord* r = Record(node);
  if (Vanished(node)) return;
  if (!g_StageState.updateHook) {
    D3DXMATRIX m;
    // This moves the crown, not the face, so the bobbing stops once the face has vanished. At 0.05
    // a frame and 20 frames each way, the stroke is 1 unit in the crown's own space.
    D3DXMatrixTranslation(&m, 0, r->bobUp == 1 ? 0.05f : -0.05f, 0);
    TreeNode* crown = r->parts[kScrapCrown];
    D3DXMatrixMultiply(&crown->local, &m, &crown->local);
    if (r->frameCounter % 20 == 0) r->bobUp = 1 - r->bobUp;
  }
  Sync(node);
}

void ScrapCrown_Update(EnemyNode* node, CPlayerCraft* player) {
  ScrapRecord* r = Record(node);
  if (Vanished(node)) return;
  if (!g_StageState.updateHook) {
    // The crown's attack follows the body's mode: it releases enemies at the jaw while the machine
    // advances and fires the cannon while it turns. Its own hit points are not tested, so it
    // attacks until it vanishes.
    if (r->mode == 0) {
      if (g_EnemyList && g_EnemyList->kindCount[kEnemyZako2] < 40 &&
          r->frameCounter % 60 == 0) {
        const D3DXVECTOR3 at = PositionOf(r->jawPoint->world);
        SpawnEnemy(kEnemyZako2, at.x, at.y, at.z, 1.0f, 0);
      }
    } else {
      D3DXMATRIX t, launch;
      D3DXMatrixTranslation(&t, 0, 0, 0.5f);
      D3DXMatrixMultiply(&launch, &t, &r->cannon->world);
      r->salvo.Fire(launch);
      r->salvo.Update(player, 40.0f);
    }
  }
  Sync(node);
}

void ScrapLeftHand_Update(EnemyNode* node, CPlayerCraft*) { UpdateHand(node); }
void ScrapRightHand_Update(EnemyNode* node, CPlayerCraft*) { UpdateHand(node); }
void ScrapLeftLeg_Update(EnemyNode* node, CPlayerCraft*) { UpdateLeg(node); }
void ScrapRightLeg_Update(EnemyNode* node, CPlayerCraft*) { UpdateLeg(node); }

void ScrapGun_Update(EnemyNode* node, CPlayerCraft* player) {
  ScrapRecord* r = Record(node);
  const int g = node->kind - (kEnemyBossPart + kScrapFirstGun);
  TreeNode* gun = r->parts[kScrapFirstGun + g];
  const D3DXVECTOR3 n = PositionOf(node->world);
  D3DXVECTOR3 p;
  player->GetPosition(&p);
  D3DXVECTOR3 diff = p - n;
  const float d = D3DXVec3Length(&diff);
  if (Vanished(node)) return;
  // A gun without hit points returns before its pool is updated or tested, so its shots can no
  // longer hurt the craft.
  if (node->hp <= 0) {
    Smoke(node);
    Sync(node);
    return;
  }
  D3DXMATRIX m, rot;
  const D3DXMATRIX parentWorld = gun->parent ? gun->parent->world : D3DXMATRIX(
      1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  D3DXMatrixMultiply(&m, &r->gunRestMatrices[g], &parentWorld);
  float c1 = 0;
  // Only c1 is used from this call; the rotation is built afresh from the gun's current matrix
  // before it is applied.
  BuildTurnTowardRotation(&rot, &m, p, 3.0f, &c1);
  bool aimed = false;
  if (c1 > 0.1f) {
    float c2;
    BuildTurnTowardRotation(&rot, &node->world, p, 4.0f, &c2);
    D3DXMatrixMultiply(&gun->local, &rot, &gun->local);
    aimed = true;
  }
  ShotPool& pool = r->guns[g];
  if (aimed && d < 800.0f) {
    D3DXMATRIX f = node->world;
    // With unit axes, the 60 used for the muzzle flash is a distance in world units whatever the
    // model's scale.
    NormalizeMatrixAxes(&f);
    pool.Fire(&f, 69);
    PlayAt(StageSound(kSoundGun), n);
    if (pool.cooldown == 1) {
      SpriteItem item{};
      item.texture = g_TextureManager.GetTexture(19);
      item.colour = 0xFFFFFF00;
      item.pointSize = 40.0f;
      item.mode = kSpritePoint;
      D3DXMATRIX spin, at;
      D3DXMatrixRotationZ(&spin, (rand() % 360) * kDegree);
      D3DXMatrixTranslation(&at, n.x + 60.0f * f._31, n.y + 60.0f * f._32, n.z + 60.0f * f._33);
      D3DXMatrixMultiply(&item.world, &spin, &at);
      g_SpriteQueue.Add(item);
    }
  }
  // Outside the firing branch, so shots already in flight go on when the gun loses its aim or the
  // craft moves out of range.
  pool.Update();
  if (pool.HitTestSphere(p, player->radius)) {
    player->hitTimer = 3;
    player->energy -= 2;
  }
  Sync(node);
}

void ScrapBody_Draw(EnemyNode* node, IDirect3DDevice9* device) {
  ScrapRecord* r = Record(node);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  // One call draws the whole tree with its outline, which is why the face, hands and legs need no
  // draw function.
  r->model->DrawOutlined(&r->model->root, device, 1.03f, 0);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

void ScrapGun_Draw(EnemyNode* node, IDirect3DDevice9* device) {
  ScrapRecord* r = Record(node);
  const D3DXVECTOR3 n = PositionOf(node->world);
  if (!IsSphereInFrustum(&g_ViewFrustum, &n, 40.0f)) return;
  // Uses the first gun's mesh at this gun's own matrix, so a gun whose node is only a marker is
  // drawn as well.
  DrawOutlinedMesh(device, &r->parts[kScrapFirstGun]->mesh, node->world, true);
}

void ScrapCrown_Draw(EnemyNode* node, IDirect3DDevice9* device) {
  ScrapRecord* r = Record(node);
  const D3DXVECTOR3 at = PositionOf(r->parts[kScrapCrown]->world);
  if (!IsSphereInFrustum(&g_ViewFrustum, &at, 40.0f)) return;
  // Draws the cannon, which the tree leaves out, and keeps it lit, unlike the guns. Visibility was
  // tested at the crown's position, not the cannon's.
  DrawOutlinedMesh(device, &r->cannon->mesh, r->cannon->world, false);
}
