// The enemy list: one singly linked list of nodes behind a sentinel, stepped, hit-tested and
// pruned once per stage frame.
#include <stdlib.h>
#include <string.h>

#include "stage/craft.h"
#include "stage/enemy.h"
#include "stage/missiles.h"
#include "stage/shots.h"
#include "stage/stage_sound.h"
#include "stage/stage_types.h"
#include "toolkit/camera.h"

// Keeps the enemies of a stage alive, moving and scored on one linked list whose first node is a
// sentinel that holds no enemy. AddEnemy installs the callbacks for a node's kind and appends it.
// UpdateAll then applies shot hits, steps the node, refreshes its screen position and, once dead
// is set, runs destroyed, scores, unlinks and frees it. Missiles hold plain pointers to nodes, so
// a removed node must pass through ForgetEnemyNode before free. Owned kEnemyZako1 records outlive
// their node in the retired array until Clear.
EnemyManager* g_EnemyList = nullptr;

namespace {
void RefreshScreen(EnemyNode* node) {
  ProjectToScreen(&node->screen, &node->world, &g_Camera.view, &g_Camera.projection,
                  static_cast<int>(g_Camera.viewport.Width),
                  static_cast<int>(g_Camera.viewport.Height));
}

void Retire(EnemyManager* list, void* record) {
  if (!record) return;
  // Capacity doubles from 64 to 128, 256 and so on. A failed realloc leaves the old array valid,
  // so it is replaced only on success.
  if (list->retiredCount == list->retiredCapacity) {
    int capacity = list->retiredCapacity ? list->retiredCapacity * 2 : 64;
    void** grown = static_cast<void**>(realloc(list->retired, sizeof(void*) * capacity));
    if (!grown) {
      // Out of memory: a record that cannot be kept is leaked rather than freed under the
      // partners that still read it.
      return;
    }
    list->retired = grown;
    list->retiredCapacity = capacity;
  }
  list->retired[list->retiredCount++] = record;
}

// The kind record's own resources go before the record: a sound copy is handed to the stage,
// which releases it once the stage goes (it may still be playing a death sound).
void FreeExtra(EnemyNode* n) {
  if (!n->extra || !n->ownsExtra) return;
  if (n->kind == kEnemyZako2) {
    Zako2Record* r = static_cast<Zako2Record*>(n->extra);
    KeepStageSoundCopy(r->sound);
    // The memory goes back through free, which runs no destructor, so the record's own is called
    // by hand.
    r->~Zako2Record();
  } else if (n->kind == kEnemyFlyingBase) {
    KeepStageSoundCopy(static_cast<FlyingBaseRecord*>(n->extra)->sound);
  }
  free(n->extra);
  n->extra = nullptr;
}
}  // namespace

// The zeroed memory matters: null callbacks are skipped by the update and draw loops, and a null
// next ends the list.
EnemyNode* NewEnemyNode() { return static_cast<EnemyNode*>(calloc(1, sizeof(EnemyNode))); }

EnemyManager* NewEnemyManager() {
  EnemyManager* list = static_cast<EnemyManager*>(calloc(1, sizeof(EnemyManager)));
  if (!list) return nullptr;
  list->Init = EnemyManager_Init;
  return list->Init(list);
}

void ForgetEnemyNode(EnemyNode* node) { g_PlayerMissiles.ForgetTarget(node); }

EnemyManager* EnemyManager_Init(EnemyManager* list) {
  list->Destroy = EnemyManager_Destroy;
  list->AddEnemy = EnemyManager_AddEnemy;
  list->DrawAll = EnemyManager_DrawAll;
  list->UpdateAll = EnemyManager_UpdateAll;
  list->Clear = EnemyManager_Clear;
  list->head = NewEnemyNode();
  list->total = 0;
  memset(list->kindCount, 0, sizeof(list->kindCount));
  list->retired = nullptr;
  list->retiredCount = 0;
  list->retiredCapacity = 0;
  return list;
}

void EnemyManager_Destroy(EnemyManager* list) {
  // Clear walks the nodes and the retired array, so it has to run before either is freed.
  list->Clear(list);
  free(list->head);
  free(list->retired);
  free(list);
}

int EnemyManager_AddEnemy(EnemyManager* list, EnemyNode* node) {
  switch (node->kind) {
    case kEnemyZako1:
      node->update = Zako1_Update;
      node->draw = Zako1_Draw;
      node->destroyed = Zako1_Destroyed;
      break;
    case kEnemyZako2:
      node->update = Zako2_Update;
      node->draw = Zako2_Draw;
      node->destroyed = Zako2_Destroyed;
      break;
    case kEnemyZako3:
      node->update = Zako3_Update;
      node->draw = Zako3_Draw;
      node->destroyed = Zako3_Destroyed;
      break;
    case kEnemyFlyingBase:
      node->update = FlyingBase_Update;
      node->draw = FlyingBase_Draw;
      node->destroyed = FlyingBase_Destroyed;
      break;
    default:
      break;
  }
  // The counter raised here is lowered by UpdateAll when the node is removed, so the two switches
  // have to agree on the index of a kind.
  if (node->kind < 4) list->kindCount[node->kind] += 1;
  // Lock-on reads the screen position, so it is filled in before the node's first update.
  RefreshScreen(node);
  // Appending at the tail means that an enemy added from inside an update callback is still
  // reached in the same UpdateAll pass.
  EnemyNode* tail = list->head;
  while (tail->next) tail = tail->next;
  tail->next = node;
  node->next = nullptr;
  list->total += 1;
  return list->total;
}

void EnemyManager_DrawAll(EnemyNode* head, IDirect3DDevice9* device) {
  if (!head) return;
  for (EnemyNode* n = head->next; n; n = n->next) {
    if (n->draw) n->draw(n, device);
  }
}

void EnemyManager_UpdateAll(EnemyManager* list, CPlayerCraft* player, int* score) {
  if (!list->head || !list->head->next) return;
  EnemyNode* prev = list->head;
  EnemyNode* n = prev->next;
  while (n) {
    D3DXVECTOR3 p(n->world._41, n->world._42, n->world._43);
    // HitTestNode uses up at most one shot per call, so gunfire costs a node no more than 100 hit
    // points per frame.
    if (g_PlayerShots.HitTestNode(n)) {
      PlayAt(StageSound(kSoundGunHit), p);
      n->hp -= 100;
    }
    if (n->update) n->update(n, player);
    RefreshScreen(n);
    if (!n->dead) {
      prev = n;
      // next is read only after the update, so a node appended by that update is not missed.
      n = n->next;
      continue;
    }
    // The callback runs while the node is still linked and its record still exists.
    if (n->destroyed) n->destroyed(n, player);
    prev->next = n->next;
    switch (n->kind) {
      case kEnemyZako1: {
        list->kindCount[0] -= 1;
        const Zako1Formation* r = static_cast<const Zako1Formation*>(n->extra);
        // A node with no record, or with any fuse value but 30, scores 10; at exactly 30 its
        // removal scores nothing.
        if (!r || r->fuse != 30) *score += 10;
        break;
      }
      case kEnemyZako2:
        list->kindCount[1] -= 1;
        *score += 20;
        break;
      case kEnemyZako3:
        list->kindCount[2] -= 1;
        *score += 20;
        break;
      case kEnemyFlyingBase:
        list->kindCount[3] -= 1;
        *score += 100;
        break;
      default:
        *score += 200;
        break;
    }
    list->total -= 1;
    if (n->kind == kEnemyZako1) {
      if (n->ownsExtra) Retire(list, n->extra);
    } else {
      FreeExtra(n);
    }
    ForgetEnemyNode(n);
    free(n);
    // prev has not moved, so its new next is the node after the one just freed.
    n = prev->next;
  }
}

// Empties the list without running destroyed callbacks or scoring. The sentinel and the retired
// array stay allocated, so the list can be filled again.
void EnemyManager_Clear(EnemyManager* list) {
  EnemyNode* n = list->head ? list->head->next : nullptr;
  while (n) {
    EnemyNode* next = n->next;
    FreeExtra(n);
    ForgetEnemyNode(n);
    free(n);
    n = next;
  }
  for (int i = 0; i < list->retiredCount; ++i) free(list->retired[i]);
  list->retiredCount = 0;
  memset(list->kindCount, 0, sizeof(list->kindCount));
  list->total = 0;
  if (list->head) list->head->next = nullptr;
}
