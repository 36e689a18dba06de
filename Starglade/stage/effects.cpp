// Effects: set-up functions, the seven task steps and SpawnEffect.
#include "stage/effects.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "stage/craft.h"
#include "stage/enemy_math.h"
#include "stage/stage_sound.h"
#include "stage/stage_types.h"
#include "toolkit/camera.h"
#include "toolkit/sprite_queue.h"
#include "toolkit/texture_manager.h"

namespace {
// Runs the stage's visual effects as tasks. A caller allocates a record, fills it in and passes it
// to SpawnEffect, which adds a task node holding the record and the step for its kind. Each step
// then advances its record, reads the shared camera and queues sprites; the cloud stays for good,
// while the others end themselves by counter, size, sheet position or distance. Records must be
// filled before they are spawned, because the steps rely on the starting counters.
constexpr DWORD kSparkColours[5] = {0xFF0000, 0x00FF00, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
constexpr DWORD kSpriteColours[6] = {0xFF0000, 0x00FF00, 0xFF00FF, 0xFFFF00, 0x0000FF, 0xFFFFFF};
constexpr int kTexSpark = 16;
constexpr int kTexExplosion = 17;
constexpr int kTexShine = 19;
constexpr int kTexSmoke = 21;
constexpr int kTexHomingSpark = 41;
// The number of AdvanceSheet calls that bring row from 0 to 8: 18 calls at columns 1 to 6 and one
// at column 7 for the first row, 21 for each of the next seven, and one more that wraps into row
// 8. 19 + 147 + 1 = 167.
constexpr int kExplosionFrames = 167;

// A fading alpha that reaches 0 at the end of its life and never wraps past it.
DWORD FadeAlpha(int counter, int lifetime) {
  // Integer arithmetic: counter 25 of 50 gives 255 - 127 = 128. A lifetime of 0 or less counts as
  // 1, which avoids a division by zero.
  int a = 255 - 255 * counter / (lifetime > 0 ? lifetime : 1);
  if (a < 0) a = 0;
  if (a > 255) a = 255;
  return static_cast<DWORD>(a);
}

// Fields without a parameter, such as pointSize, start at zero; point sprites pass an empty
// rectangle and set pointSize afterwards.
SpriteItem Item(float l, float t, float r, float b, int textureId, DWORD colour,
                const D3DXMATRIX& world, BYTE mode) {
  SpriteItem item;
  memset(&item, 0, sizeof(item));
  item.left = l;
  item.top = t;
  item.right = r;
  item.bottom = b;
  item.texture = g_TextureManager.GetTexture(textureId);
  item.colour = colour;
  item.world = world;
  item.mode = mode;
  return item;
}

D3DXMATRIX Scaling(float s) {
  D3DXMATRIX m;
  D3DXMatrixScaling(&m, s, s, s);
  return m;
}

// Steps 2 and 3 of the explosion sheet walk, shared by kinds 2 and 7.
void AdvanceSheet(float* column, float* row, unsigned int* counter) {
  // The wrap is tested before the column moves, so column 7 shows for a single call while columns
  // 1 to 6 show for three.
  if (*column > 6.0f) {
    *column = 0.0f;
    *row += 1.0f;
  }
  if (*counter % 3 == 0) *column += 1.0f;
  ++*counter;
}

// The cast is unchecked: the kind given to SpawnEffect must match the record's real type, or the
// step reads the wrong layout.
template <typename T>
T* Record(TaskNode* node) {
  return static_cast<T*>(node->data);
}
}  // namespace

void SpawnEffect(BYTE kind, int ownsData, void* record) {
  // Indexed by kind; slot 0 is empty because kinds start at 1.
  static const TaskFunc kSteps[8] = {nullptr,
                                     SparkEffect_Step,
                                     ExplosionEffect_Step,
                                     HealEffect_Step,
                                     CloudEffect_Step,
                                     SpriteEffect_Step,
                                     WaterColumnEffect_Step,
                                     DriftExplosionEffect_Step};
  if (!record) return;
  if (kind < 1 || kind > 7) {
    fprintf(stderr, "SpawnEffect: no effect of kind %d\n", kind);
    if (ownsData) free(record);
    return;
  }
  TaskNode* node = g_TaskList ? g_TaskList->AddTask(g_TaskList) : nullptr;
  if (!node) {
    // An owned record passes to SpawnEffect even when nothing starts, so the caller must not free
    // or use it afterwards. Without ownsData it stays with the caller.
    if (ownsData) free(record);
    return;
  }
  node->fn = kSteps[kind];
  node->data = record;
  node->ownsData = ownsData ? 1 : 0;
}

void InitSparkEffect(SparkEffect* e, int homing, unsigned int startCounter, BYTE colour,
                     CPlayerCraft* target, const D3DXVECTOR3* position) {
  e->homing = homing;
  e->counter = startCounter;
  e->colour = colour;
  e->target = target;
  e->position = *position;
  for (D3DXVECTOR3& p : e->trail) p = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  // Both angles lie between -45 and 44 degrees, so the spark leaves upward in a random direction
  // at speed 0.35.
  int roll = rand() % 90 - 45;
  int pitch = rand() % 90 - 45;
  D3DXMATRIX r;
  D3DXMatrixRotationYawPitchRoll(&r, 0.0f, pitch * kDegToRad, roll * kDegToRad);
  D3DXVECTOR3 up(0.0f, 0.35f, 0.0f);
  D3DXVec3TransformNormal(&e->velocity, &up, &r);
}

void InitExplosionEffect(ExplosionEffect* e, int additive, float scale,
                         const D3DXVECTOR3* position) {
  e->additive = additive;
  e->scale = scale;
  e->counter = 0;
  e->column = 0.0f;
  e->row = 0.0f;
  D3DXMatrixTranslation(&e->transform.world, position->x, position->y, position->z);
}

void InitCloudEffect(CloudEffect* e, BYTE value, const D3DXVECTOR3* position) {
  e->value = value;
  e->value2 = 0;
  D3DXMatrixTranslation(&e->transform.world, position->x, position->y, position->z);
}

void InitSpriteEffect(SpriteEffect* e, const float* rect, float angle, int axis, int mode,
                      int billboard, IDirect3DTexture9* texture, BYTE lifetime, BYTE colour,
                      float endScale, float startScale, const D3DXVECTOR3* position) {
  e->object.ResetMatrix();
  if (axis == 0) e->object.RotateX(angle);
  if (axis == 1) e->object.RotateY(angle);
  if (axis == 2) e->object.RotateZ(angle);
  e->object.Translate(position->x, position->y, position->z);
  // rect is a pointer, so the size comes from the member: the caller must supply four floats.
  memcpy(e->rect, rect, sizeof(e->rect));
  e->mode = mode;
  e->billboard = billboard;
  e->texture = texture;
  e->lifetime = lifetime;
  e->colour = colour;
  e->endScale = endScale;
  e->startScale = startScale;
  e->counter = 0;
}

void InitWaterColumnEffect(WaterColumnEffect* e, int mode, int counter, float width,
                           float height, float growth, IDirect3DTexture9* texture,
                           D3DXVECTOR3 axis, D3DXVECTOR3 position) {
  e->mode = mode;
  e->counter = counter;
  e->width = width;
  e->height = height;
  e->growth = growth;
  e->texture = texture;
  e->axis = axis;
  e->position = position;
}

void InitDriftExplosionEffect(DriftExplosionEffect* e, float startScale, float growth,
                              D3DXVECTOR3 velocity, D3DXVECTOR3 position) {
  D3DXMatrixTranslation(&e->transform.world, position.x, position.y, position.z);
  e->counter = 0;
  e->column = 0.0f;
  e->row = 0.0f;
  e->startScale = startScale;
  e->growth = growth;
  e->velocity = velocity;
}

int SparkEffect_Step(TaskNode* node) {
  SparkEffect* e = Record<SparkEffect>(node);
  // Without a target the goal is the spark's own position, so a homing spark measures d = 0 and
  // ends at its first homing step without a heal.
  D3DXVECTOR3 goal = e->target ? PositionOf(e->target->world) : e->position;
  float d = 1e30f;
  // Until counter 130 the spark flies freely under a steady downward pull; one launched straight
  // up at 0.35 starts to fall at the 44th step. A higher startCounter shortens this phase, and 130
  // skips it.
  if (e->counter < 130) {
    e->velocity.x *= 1.0002f;
    e->velocity.z *= 1.0002f;
    e->velocity.y -= 0.008f;
  } else if (e->homing) {
    D3DXVECTOR3 to = goal - e->position;
    // d is measured before the move. From 5 units away, a resting target sees distances of 5, then
    // 2.4, then 0.2 after an overshoot, and the third passes the d < 2 test below.
    d = D3DXVec3Length(&to);
    D3DXVec3Normalize(&to, &to);
    e->velocity = to * 2.6f;
  }
  e->position += e->velocity;
  // Shifted from the tail forward, so each entry is copied before it is overwritten.
  for (int i = kSparkTrail - 1; i > 0; --i) e->trail[i] = e->trail[i - 1];
  e->trail[0] = e->position;
  DWORD rgb = kSparkColours[e->colour < 5 ? e->colour : 4];
  for (int i = 0; i < kSparkTrail; ++i) {
    if (!IsSphereInFrustum(&g_ViewFrustum, &e->trail[i], 5.0f)) continue;
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, e->trail[i].x, e->trail[i].y, e->trail[i].z);
    // The newest point is opaque with size 0.5. The oldest, i = 14, has alpha 255 - 238 = 17 and
    // size about 2.37, so the trail widens as it fades.
    DWORD alpha = static_cast<DWORD>(255 - 255 * i / 15);
    SpriteItem item = Item(0, 0, 0, 0, e->homing ? kTexHomingSpark : kTexSpark,
                           (alpha << 24) | rgb, world, kSpritePoint);
    item.pointSize = 2.0f * i / 15.0f + 0.5f;
    g_SpriteQueue.Add(item);
  }
  ++e->counter;
  // A spark that does not home ends here after 131 steps when it started at 0; a homing one goes
  // on until it is close to its goal.
  if (e->counter > 130 && (!e->homing || d < 2.0f)) {
    if (e->homing && e->target) {
      HealEffect* heal = NewTaskRecord<HealEffect>();
      if (heal) {
        heal->count = 0;
        heal->target = e->target;
        heal->offset = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        SpawnEffect(kEffectHeal, 1, heal);
      }
    }
    return 0;
  }
  return 1;
}

int ExplosionEffect_Step(TaskNode* node) {
  ExplosionEffect* e = Record<ExplosionEffect>(node);
  e->transform.AlignForwardTo(&g_Camera.world);
  AdvanceSheet(&e->column, &e->row, &e->counter);
  D3DXVECTOR3 position = PositionOf(e->transform.world);
  if (IsSphereInFrustum(&g_ViewFrustum, &position, 20.0f)) {
    float c = e->column, r = e->row;
    // Cells are 32 texels square: column 3, row 2 gives the rectangle 96, 64 to 128, 96. The
    // scaling stands on the left, so the sprite grows about its own centre and stays in place.
    g_SpriteQueue.Add(Item(32 * c, 32 * r, 32 * (c + 1), 32 * (r + 1), kTexExplosion,
                           0xFFFFFFFF, Scaling(e->scale) * e->transform.world,
                           e->additive ? kSpriteQuadAdditive : kSpriteQuad));
  }
  return e->row > 7.0f ? 0 : 1;
}

int HealEffect_Step(TaskNode* node) {
  HealEffect* e = Record<HealEffect>(node);
  // True at counts 0, 10, 20, 30, 40 and 50, so one effect moves the glow six times and gives up
  // to 6 energy.
  if (e->count % 10 == 0) {
    // Separate statements fix the order of the rand calls, which the evaluation order of
    // constructor arguments would leave open.
    int r1 = rand();
    int r2 = rand();
    int r3 = rand();
    e->offset = D3DXVECTOR3((r3 % 400 - 200) / 100.0f, (r2 % 200 - 100) / 100.0f,
                            (r1 % 200 - 100) / 100.0f);
    if (e->target) {
      e->target->energy += 1;
      if (e->target->energy > 1000) e->target->energy = 1000;
    }
  }
  if (e->count == 0) PlayOnce(StageSound(kSoundKaifuku));
  if (e->target) {
    D3DXVECTOR3 p = PositionOf(e->target->world) + e->offset;
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, p.x, p.y, p.z);
    SpriteItem item = Item(0, 0, 0, 0, kTexShine, (FadeAlpha(e->count, 50) << 24) | 0xFFFF00,
                           world, kSpritePoint);
    item.pointSize = e->count / 50.0f + 0.1f;
    g_SpriteQueue.Add(item);
  }
  ++e->count;
  // The test follows the increment, so the step runs 51 times; in the last one count is 50 and the
  // alpha is 0.
  return e->count > 50 ? 0 : 1;
}

int CloudEffect_Step(TaskNode* node) {
  CloudEffect* e = Record<CloudEffect>(node);
  D3DXVECTOR3 position = PositionOf(e->transform.world);
  D3DXVECTOR3 to = position - PositionOf(g_Camera.world);
  float d = D3DXVec3Length(&to);
  // Fades with distance, not age: fully opaque up to about 980 units, 177 at 2500 and close to 50
  // at 5000. The d < 5000 test below keeps negative values from being drawn, so only the upper end
  // is clamped.
  int alpha = static_cast<int>(255.0f - 255.0f * d / 5000.0f + 50.0f);
  if (alpha > 255) alpha = 255;
  e->transform.AlignForwardTo(&g_Camera.world);
  if (d < 5000.0f && IsSphereInFrustum(&g_ViewFrustum, &position, 400.0f)) {
    g_SpriteQueue.Add(Item(0, 0, 128, 128, kTexSmoke,
                           (static_cast<DWORD>(alpha) << 24) | 0xFFFFFF,
                           Scaling(6.5f) * e->transform.world, kSpriteQuad));
  }
  return 1;
}

int SpriteEffect_Step(TaskNode* node) {
  SpriteEffect* e = Record<SpriteEffect>(node);
  int lifetime = e->lifetime > 0 ? e->lifetime : 1;
  // Uses the counter before its increment, while the fade uses it after. With startScale 1,
  // endScale 4 and lifetime 40 the scale grows by 0.1 a step and passes 4 at counter 31, so the
  // effect ends before its lifetime with alpha 51.
  float scale = e->counter * e->endScale / lifetime + e->startScale;
  ++e->counter;
  if (e->billboard) e->object.AlignForwardTo(&g_Camera.world);
  SpriteItem item = Item(e->rect[0], e->rect[1], e->rect[2], e->rect[3], 0,
                         (FadeAlpha(e->counter, lifetime) << 24) |
                             kSpriteColours[e->colour < 6 ? e->colour : 5],
                         Scaling(scale) * e->object.world,
                         e->mode == 1 ? kSpriteQuadAdditive : kSpriteQuad);
  // Replaces the texture that Item looked up for id 0 with the record's own.
  item.texture = e->texture;
  g_SpriteQueue.Add(item);
  if (scale > e->endScale) {
    e->counter = 0;
    return 0;
  }
  return 1;
}

int WaterColumnEffect_Step(TaskNode* node) {
  WaterColumnEffect* e = Record<WaterColumnEffect>(node);
  D3DXMATRIX billboard, scale;
  BuildAxisBillboard(&billboard, &e->axis, &e->position);
  // Only the y scale includes height, so growth stretches the column while its width stays fixed:
  // width 2, height 0 and growth 0.1 give a y scale of 3 after ten steps.
  D3DXMatrixScaling(&scale, e->width, e->width + e->height, e->width);
  SpriteItem item = Item(2, 2, 63, 126, 0, (FadeAlpha(e->counter, 100) << 24) | 0xFFFFFF,
                         scale * billboard, e->mode == 1 ? kSpriteQuadAdditive : kSpriteQuad);
  item.texture = e->texture;
  g_SpriteQueue.Add(item);
  ++e->counter;
  e->height += e->growth;
  // A column started at counter 0 runs 101 steps; one started at 40 runs 61 and begins already
  // partly faded.
  if (e->counter > 100) {
    e->counter = 0;
    return 0;
  }
  return 1;
}

int DriftExplosionEffect_Step(TaskNode* node) {
  DriftExplosionEffect* e = Record<DriftExplosionEffect>(node);
  e->transform.AlignForwardTo(&g_Camera.world);
  AdvanceSheet(&e->column, &e->row, &e->counter);
  e->transform.world._41 += e->velocity.x;
  e->transform.world._42 += e->velocity.y;
  e->transform.world._43 += e->velocity.z;
  // growth is the total added over the whole life, not per step. The counter is 167 on the last
  // step, so a start of 0.1 with growth 3 ends at 3.1, just as the alpha reaches 0.
  float scale = e->counter * e->growth / kExplosionFrames + e->startScale;
  D3DXVECTOR3 position = PositionOf(e->transform.world);
  if (IsSphereInFrustum(&g_ViewFrustum, &position, 100.0f)) {
    float c = e->column, r = e->row;
    g_SpriteQueue.Add(Item(32 * c, 32 * r, 32 * (c + 1), 32 * (r + 1), kTexExplosion,
                           (FadeAlpha(static_cast<int>(e->counter), kExplosionFrames) << 24) |
                               0xFFFFFF,
                           Scaling(scale) * e->transform.world, kSpriteQuad));
  }
  return e->row > 7.0f ? 0 : 1;
}

void StartExplosion(int additive, float scale, const D3DXVECTOR3& position) {
  ExplosionEffect* e = NewTaskRecord<ExplosionEffect>();
  // Out of memory means no effect and no error for the caller; the other Start functions do the
  // same.
  if (!e) return;
  InitExplosionEffect(e, additive, scale, &position);
  SpawnEffect(kEffectExplosion, 1, e);
}

void StartSpark(int homing, unsigned int startCounter, BYTE colour, CPlayerCraft* target,
                const D3DXVECTOR3& position) {
  SparkEffect* e = NewTaskRecord<SparkEffect>();
  if (!e) return;
  InitSparkEffect(e, homing, startCounter, colour, target, &position);
  SpawnEffect(kEffectSpark, 1, e);
}

void StartSpriteEffect(const float* rect, float angle, int axis, int mode, int billboard,
                       int textureId, BYTE lifetime, BYTE colour, float endScale,
                       float startScale, const D3DXVECTOR3& position) {
  SpriteEffect* e = NewTaskRecord<SpriteEffect>();
  if (!e) return;
  // The texture is looked up once here and its pointer kept in the record for every later step.
  InitSpriteEffect(e, rect, angle, axis, mode, billboard,
                   g_TextureManager.GetTexture(textureId), lifetime, colour, endScale,
                   startScale, &position);
  SpawnEffect(kEffectSprite, 1, e);
}
