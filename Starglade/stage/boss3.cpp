// The airship: creation, the body, jet and gun updates and draws, and the release.
#include "stage/boss3.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "stage/craft.h"
#include "stage/effects.h"
#include "stage/enemy.h"
#include "stage/enemy_math.h"
#include "stage/stage_sound.h"
#include "stage/stage_types.h"
#include "toolkit/camera.h"
#include "toolkit/sprite_queue.h"
#include "toolkit/texture_manager.h"
#include "toolkit/xmesh.h"

// Builds the airship from one model tree and runs nine of its parts as enemy nodes that share a
// single BigFlyRecord. CreateBigFly loads and poses the tree, binds the parts by name and
// registers the nodes. After that each node's update writes its hp into partHP, and the body's
// update adds the slots up and starts the death when the sum is zero. The body's update also
// refreshes the tree's matrices and advances frameCounter, which the jets and guns read. The nodes
// only borrow the record, so none may be updated or drawn after ReleaseBigFly.
const char* const kBigFlyPartNames[kBigFlyPartCount] = {
    "f_body.x", "f_gasu.x", "f_jet_lb.x", "f_jet_rb.x", "f_jet_lf.x", "f_jet_rf.x",
    "f_fow1.x", "f_fow2.x", "f_fow3.x",   "f_fow4.x",   "f_puro.x"};

int g_FlybyLatch = 0;

namespace {

constexpr float kDegree = 0.017453292f;
constexpr int kPartHP = 400;

BigFlyRecord* Record(EnemyNode* node) { return static_cast<BigFlyRecord*>(node->extra); }
// meshLoaded doubles as the visibility flag: the death sequence clears it at the break-up, which
// also ends the smoke and rings tied to a part.
bool Hidden(const TreeNode* part) { return !part->meshLoaded; }

EnemyNode* NewPart(BigFlyRecord* r, int index, float radius, EnemyUpdateFn update,
                   EnemyDrawFn draw, const D3DXMATRIX& world) {
  EnemyNode* node = NewEnemyNode();
  if (!node) return nullptr;
  node->dead = 0;
  node->ownsExtra = 0;
  node->kind = static_cast<EnemyKind>(kEnemyBossPart + index);
  node->world = world;
  node->model = &r->parts[index]->mesh;
  node->destroyed = nullptr;
  node->extra = r;
  node->radius = radius;
  node->hp = kPartHP;
  node->update = update;
  node->draw = draw;
  return node;
}

// Takes over the node: the list gets it, or it is freed when there is no list. A null node is
// passed over; a jet or gun lost that way keeps its partHP slot at 0 and so counts as destroyed.
void Register(EnemyNode* node) {
  if (!node) return;
  if (g_EnemyList) {
    g_EnemyList->AddEnemy(g_EnemyList, node);
  } else {
    free(node);
  }
}

void RotateLocalY(TreeNode* part, float degrees) {
  D3DXMATRIX m;
  D3DXMatrixRotationY(&m, degrees * kDegree);
  // The rotation goes on the left, so the part turns about its own Y axis and the translation in
  // its local matrix stays as it is.
  D3DXMatrixMultiply(&part->local, &m, &part->local);
}

}  // namespace

// Leaves the record in a state ReleaseBigFly can take at once, even when CreateBigFly fails early
// or is never called.
BigFlyRecord::BigFlyRecord()
    : model(nullptr), parts{}, gunRestMatrices{}, partHP{}, totalHP(0), rotorAngle(0),
      rotorMesh(nullptr), frameCounter(0), ringDirections{}, craft(nullptr), detached(0),
      savedBoost(0) {
  for (EnergyBall& b : balls) b.Create(nullptr, 0);  // every field zero, no sphere yet
}

// Every return of 0 comes before the first Register, so no node can point at a record the caller
// is about to free. What was acquired up to then stays in the record, and the caller must hand it
// to ReleaseBigFly.
int CreateBigFly(BigFlyRecord* r, IDirect3DDevice9* device, CXMesh* rotorMesh) {
  g_FlybyLatch = 0;
  r->model = NewTreeData(device);
  if (!r->model) return 0;
  TreeData* tree = r->model;
  tree->Load(tree, "Big_Fly_Yakisoba.mdf", device, 1);
  if (!tree->root) return 0;  // TreeData::Load said why
  tree->root->meshLoaded = 0;

  for (int i = 0; i < kBigFlyPartCount; ++i) {
    // Cleared before each search so that a name without a match leaves null, not the part found
    // before it; the check below depends on this.
    tree->current = nullptr;
    tree->SelectNodeByName(tree, &tree->root, kBigFlyPartNames[i]);
    r->parts[i] = tree->current;
  }
  tree->current = tree->root;
  for (int i = 0; i < kBigFlyPartCount; ++i) {
    if (!r->parts[i]) {
      // A file that gave no nodes at all was reported by the load.
      if (!tree->root->firstChild) return 0;
      fprintf(stderr, "Big_Fly_Yakisoba.mdf: part \"%s\" is missing; no boss\n",
              kBigFlyPartNames[i]);
      return 0;
    }
  }

  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, 0, 600.0f, -500.0f);
  D3DXMatrixMultiply(&tree->root->local, &m, &tree->root->local);
  D3DXMatrixScaling(&m, 25.0f, 25.0f, 25.0f);
  D3DXMatrixMultiply(&r->parts[kBigFlyBody]->local, &m, &r->parts[kBigFlyBody]->local);
  // Must run before the nodes are made, since the jets and guns start from their parts' world
  // matrices. The body starts from its local matrix and gets its world matrix at the end of its
  // first update.
  tree->UpdateMatrices(&tree->root);

  r->rotorMesh = rotorMesh;
  r->totalHP = 0;
  r->frameCounter = 0;
  r->detached = 0;
  // The death sequence lengthens these vectors in place, so each creation has to set them back to
  // unit length.
  r->ringDirections[0] = D3DXVECTOR3(0, 0, 1);
  r->ringDirections[1] = D3DXVECTOR3(0, 0, -1);
  r->ringDirections[2] = D3DXVECTOR3(1, 0, 0);
  r->ringDirections[3] = D3DXVECTOR3(-1, 0, 0);
  memset(r->partHP, 0, sizeof r->partHP);

  Register(NewPart(r, kBigFlyBody, 60.0f, BigFlyBody_Update, BigFlyBody_Draw,
                   r->parts[kBigFlyBody]->local));
  // The jets and guns fill their slots in their own first update. If the body's update came first
  // and this slot were 0 too, the sum would be 0 and the death would start at once.
  r->partHP[0] = kPartHP;
  for (int j = 0; j < kBigFlyJetCount; ++j) {
    r->balls[j].Create(device, 10.0f);
    const int i = kBigFlyFirstJet + j;
    Register(NewPart(r, i, 60.0f, BigFlyJet_Update, BigFlyJet_Draw, r->parts[i]->world));
  }
  for (int g = 0; g < kBigFlyGunCount; ++g) {
    const int i = kBigFlyFirstGun + g;
    r->guns[g].Clear();
    // Kept because aiming changes the gun's local matrix in place; BigFlyGun_Update measures the
    // target against this unturned pose.
    r->gunRestMatrices[g] = r->parts[i]->local;
    // No draw function: the guns are part of the tree that BigFlyBody_Draw draws whole.
    Register(NewPart(r, i, 30.0f, BigFlyGun_Update, nullptr, r->parts[i]->world));
  }
  return 1;
}

// Accepts null and half-built records. The rotor mesh is borrowed and stays untouched.
void ReleaseBigFly(BigFlyRecord* r) {
  if (!r) return;
  if (r->model) r->model->Release(r->model);
  r->model = nullptr;
  for (EnergyBall& b : r->balls) b.ReleaseSphere();
  delete r;
}

// A body at 0 hp stays in the list, because the other parts still need its matrix refresh and
// frame count. With the body at 0 and one gun at 12 the total is 12, and the fight goes on.
void BigFlyBody_Update(EnemyNode* node, CPlayerCraft* craft) {
  BigFlyRecord* r = Record(node);
  TreeData* tree = r->model;
  if (node->hp <= 0) r->partHP[kBigFlyBody] = 0;
  r->totalHP = 0;
  for (int& hp : r->partHP) {
    // A negative slot would cancel the hp of a living part: -5 beside 5 would add up to 0 and end
    // the fight too early.
    if (hp < 0) hp = 0;
    r->totalHP += hp;
  }

  // The death may not take over another cut-scene: a craft that runs out of energy during
  // the fight loses the stage even if the airship falls during the dive.
  if (r->totalHP <= 0 && !g_StageState.updateHook) {
    g_StageState.drawHook = BigFlyDeathEvent_Draw;
    g_StageState.updateHook = BigFlyDeathEvent_Update;
    g_StageState.currentBoss = r;
    // The fly-by sets boosting, which drains the gauge in the craft's Update; the end of the death
    // sequence puts this value back.
    r->savedBoost = craft->boostGauge;
    // From here the counter is the clock of the death sequence. The increment at the end of this
    // update still follows, so the sequence begins at 1.
    r->frameCounter = 0;
    r->craft = craft;
    craft->speed = 0.6f;
    D3DXMATRIX beside;
    D3DXMatrixTranslation(&beside, 100.0f, 0, 0);
    D3DXMatrixMultiply(&craft->world, &beside, &tree->root->world);
    // The death event now spins the propeller, refreshes the matrices and counts the frames; a
    // body node still running would do each of these twice.
    node->dead = 1;
  }

  RotateLocalY(r->parts[kBigFlyPropeller], 10.0f);
  // The propeller has to be turned before this call and node->world copied after it. A gun's turn,
  // made in its local matrix, reaches its world matrix only through this refresh.
  tree->UpdateMatrices(&tree->root);
  node->world = r->parts[kBigFlyBody]->world;
  r->partHP[kBigFlyBody] = node->hp;
  r->frameCounter += 1;
}

void BigFlyBody_Draw(EnemyNode* node, IDirect3DDevice9* device) {
  BigFlyRecord* r = Record(node);
  const D3DXVECTOR3 at = PositionOf(r->parts[kBigFlyBody]->world);
  // One sphere stands for the whole airship: when it is out of view, no part of the tree is drawn.
  if (!IsSphereInFrustum(&g_ViewFrustum, &at, 300.0f)) return;
  r->model->DrawOutlined(&r->model->root, device, 1.03f, 1);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

void SpawnJetSmoke(D3DXVECTOR3 p, int frame) {
  // Every jet passes the same frameCounter, so all burning jets puff in the same frame, once in
  // 15.
  if (frame % 15 != 0) return;
  if (DriftExplosionEffect* e = NewTaskRecord<DriftExplosionEffect>()) {
    InitDriftExplosionEffect(e, 2.0f, 8.0f, D3DXVECTOR3(0, 3.0f, 0),
                             D3DXVECTOR3(p.x, p.y - 9.0f, p.z));
    SpawnEffect(kEffectDriftExplosion, 1, e);
  }
  // Each offset lies between -50 and 49, so the bursts scatter around the jet.
  const int a = rand() % 100 - 50;
  const int b = rand() % 100 - 50;
  const int c = rand() % 100 - 50;
  StartExplosion(1, 4.0f, D3DXVECTOR3(p.x + a, p.y - 9.0f + b, p.z + c));
}

// Queues up to six rings on the line from the body through the jet, at 55, 75, 95, 115, 135 and
// 155 units beyond the jet. Each is culled on its own.
void QueueJetRings(D3DXVECTOR3 jet, D3DXVECTOR3 body) {
  D3DXVECTOR3 d = jet - body;
  D3DXVec3Normalize(&d, &d);
  D3DXVECTOR3 q = jet + 55.0f * d;
  IDirect3DTexture9* ring = nullptr;
  bool looked = false;
  for (int i = 0; i < 6; ++i) {
    if (IsSphereInFrustum(&g_ViewFrustum, &q, 8.0f)) {
      // The texture is looked up at most once per call, and not at all while every ring is out of
      // view. The separate flag keeps a null result from being looked up again.
      if (!looked) {
        ring = g_TextureManager.FindTexture("ring.png");
        looked = true;
      }
      SpriteItem item;
      memset(&item, 0, sizeof item);
      item.right = 64;
      item.bottom = 64;
      item.texture = ring;
      item.colour = 0xFFFFFFFF;
      item.mode = kSpriteQuad;
      CMeshObject facing;
      facing.ResetMatrix();
      facing.Translate(q.x, q.y, q.z);
      facing.AlignForwardTo(&g_Camera.world);
      D3DXMATRIX s;
      D3DXMatrixScaling(&s, 0.5f, 0.5f, 0.5f);
      // Scaling first shrinks the quad about its own origin, so its position q does not move.
      D3DXMatrixMultiply(&item.world, &s, &facing.world);
      g_SpriteQueue.Add(item);
    }
    q += 20.0f * d;
  }
}

// Zero hp does not remove a jet: it smokes on until the break-up hides it, and the node goes only
// when detached is set.
void BigFlyJet_Update(EnemyNode* node, CPlayerCraft* craft) {
  BigFlyRecord* r = Record(node);
  // Reverses the numbering from NewPart: kind 6 gives part 2, which is jet 0 and ball 0.
  const int i = node->kind - kEnemyBossPart;
  const int j = i - kBigFlyFirstJet;
  TreeNode* jet = r->parts[i];
  const D3DXVECTOR3 p = PositionOf(node->world);
  D3DXVECTOR3 target;
  craft->GetPosition(&target);

  if (r->detached == 1) node->dead = 1;
  if (node->hp <= 0) {
    node->hp = 0;
    r->partHP[i] = 0;
    if (!Hidden(jet)) SpawnJetSmoke(p, r->frameCounter);
  }
  if (!Hidden(jet)) QueueJetRings(p, PositionOf(r->parts[kBigFlyBody]->world));
  if (r->frameCounter > 10) {
    D3DXMATRIX m = jet->world, turn;
    // Works on a copy, so the tree's matrix keeps its scale while the ball gets axes of unit
    // length.
    NormalizeMatrixAxes(&m);
    float c;
    BuildTurnTowardRotation(&turn, &m, target, 360.0f, &c);
    D3DXMatrixMultiply(&m, &turn, &m);
    r->balls[j].Launch(m);
  }
  r->balls[j].Update(craft);
  // The four jets share this angle, so with all of them updating the rotors advance 80 degrees a
  // frame.
  r->rotorAngle += 20.0f;
  node->world = jet->world;
  r->partHP[i] = node->hp;
}

void BigFlyJet_Draw(EnemyNode* node, IDirect3DDevice9* device) {
  BigFlyRecord* r = Record(node);
  const int j = node->kind - kEnemyBossPart - kBigFlyFirstJet;
  D3DXMATRIX spin, m;
  D3DXMatrixRotationZ(&spin, r->rotorAngle * kDegree);
  // Spin first, then the jet's world matrix: the rotor turns about the jet's own Z axis.
  D3DXMatrixMultiply(&m, &spin, &node->world);
  device->SetTransform(D3DTS_WORLD, &m);
  if (r->rotorMesh) r->rotorMesh->Draw(device);
  r->balls[j].Draw(device);
}

void BigFlyGun_Update(EnemyNode* node, CPlayerCraft* craft) {
  BigFlyRecord* r = Record(node);
  const int i = node->kind - kEnemyBossPart;
  const int g = i - kBigFlyFirstGun;
  TreeNode* gun = r->parts[i];
  const D3DXVECTOR3 p = PositionOf(node->world);
  D3DXVECTOR3 target;
  craft->GetPosition(&target);
  const float dist = DistanceBetween(target, p);

  if (r->detached == 1) node->dead = 1;
  if (node->hp <= 0) {
    r->partHP[i] = 0;
    node->hp = 0;
    if (r->frameCounter % 12 == 0 && !Hidden(gun)) {
      if (DriftExplosionEffect* e = NewTaskRecord<DriftExplosionEffect>()) {
        InitDriftExplosionEffect(e, 4.0f, 1.0f, D3DXVECTOR3(0, 3.0f, 0),
                                 D3DXVECTOR3(p.x, p.y - 6.0f, p.z));
        SpawnEffect(kEffectDriftExplosion, 1, e);
      }
    }
  } else {
    D3DXMATRIX parentWorld;
    if (gun->parent) {
      parentWorld = gun->parent->world;
    } else {
      D3DXMatrixIdentity(&parentWorld);
    }
    D3DXMATRIX rest, turn;
    // The rest pose carried into the world: where the gun would point now had it never turned.
    D3DXMatrixMultiply(&rest, &r->gunRestMatrices[g], &parentWorld);
    float c1 = 0;
    BuildTurnTowardRotation(&turn, &rest, target, 2.0f, &c1);
    bool aimed = false;
    // c1 is measured from the rest pose, so the zone a gun can cover stays fixed to the airship
    // however far the gun has turned. The turn itself is then rebuilt from the current pose.
    if (c1 > 0.1f) {
      float c2;
      BuildTurnTowardRotation(&turn, &node->world, target, 3.0f, &c2);
      D3DXMatrixMultiply(&gun->local, &turn, &gun->local);
      aimed = true;
    }
    ShotPool& pool = r->guns[g];
    if (aimed && dist < 400.0f) {
      D3DXMATRIX f = node->world;
      // Unit axes make the third row a pure direction, so the flash below sits exactly 29 units in
      // front of the gun.
      NormalizeMatrixAxes(&f);
      pool.Fire(&f, 14);
      PlayAt(StageSound(kSoundGun), p);
      if (pool.cooldown == 1) {
        SpriteItem item;
        memset(&item, 0, sizeof item);
        item.texture = g_TextureManager.GetTexture(19);
        item.colour = 0xFFFFFF00;
        item.pointSize = 24.0f;
        item.mode = kSpritePoint;
        D3DXMATRIX spin, at;
        D3DXMatrixRotationZ(&spin, (rand() % 360) * kDegree);
        D3DXMatrixTranslation(&at, p.x + 29.0f * f._31, p.y + 29.0f * f._32,
                              p.z + 29.0f * f._33);
        D3DXMatrixMultiply(&item.world, &spin, &at);
        g_SpriteQueue.Add(item);
      }
    }
    // Runs only while the gun has hp: at 0 its shots are no longer advanced or tested against the
    // craft.
    pool.Update();
    if (pool.HitTestSphere(target, craft->radius)) {
      // Starts the craft's shake from the beginning; 1 is also the value at which its Update plays
      // the hit sound.
      craft->hitTimer = 1;
      craft->energy -= 2;
    }
  }
  node->world = gun->world;
  r->partHP[i] = node->hp;
}
