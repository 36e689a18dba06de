// An autopilot for the whole-game walk: linked into a copy of the game program, it watches
// the game after every presented frame (the test driver's frame observer) and plays it
// through the same key path as an input journal: it skips the logo, starts a game from the
// title, holds Enter through the adventures and dialogues, flies each stage with gun and
// missiles, lets the stage clock run fast until the mid-stage dialogue, and in the boss
// fights steers the craft at the nearest live boss part. After the result scene it starts a
// second game and, once that game's first flight begins, presses Escape.
//
// It writes what it sees on stderr, one line each:
//   [walk] <frame> scene <name> stage=<index> line=<script list index> score=<carried>
//   [walk] <frame> phase <flight|dialogue|boss> stage=<index>
//   [walk] <frame> cleared stage=<index> energy=<energy> score=<score>
//   [walk] <frame> failed stage=<index> energy=<energy>
//   [walk] <frame> fight stage=<index> energy=<energy> parts=<live boss parts> hp=<their sum>
//   [walk]   target ...                 (under a fight line: the part steered at, the craft)
//   [walk] <frame> title game=<games started so far + 1> fog=<the device's fog switch>
//   [walk] <frame> fresh stage=<index> score=<score> carried=<carried> line=<index>
//           boss=<a boss record is set>
//   [walk] <frame> shot <name>          (the next frame is saved: frame+1)
// and it ends the run (Escape) when something goes wrong for too long: a scene that lasts
// more than kSceneLimit frames.
#include <windows.h>
#include <d3d9.h>

#include <cmath>
#include <cstdio>

#include "plat.h"
#include "shell/result_scene.h"
#include "shell/scene_flow.h"
#include "shell/shell.h"
#include "shell/title_scene.h"
#include "stage/craft.h"
#include "stage/enemy.h"
#include "stage/stage_types.h"

namespace {

constexpr uint64_t kSceneLimit = 12000;  // frames: no scene of the demo data takes this long
constexpr uint32_t kFastClock = 60;      // the stage clock runs a second a frame until the dialogue

enum class Scene { None, Logo, Title, Fade, Adventure, Stage, Result, Other };

const char* Name(Scene s) {
  switch (s) {
    case Scene::None: return "none";
    case Scene::Logo: return "logo";
    case Scene::Title: return "title";
    case Scene::Fade: return "fade";
    case Scene::Adventure: return "adventure";
    case Scene::Stage: return "stage";
    case Scene::Result: return "result";
    case Scene::Other: return "other";
  }
  return "?";
}

Scene Current() {
  SceneFunc f = g_CurrentScene;
  if (!f) return Scene::None;
  if (f == TeamLogoRun || f == TeamLogoLeave) return Scene::Logo;
  if (f == TitleEnter || f == TitleRun) return Scene::Title;
  if (f == TitleFadeOut) return Scene::Fade;
  if (f == AdvEnter || f == AdvRun) return Scene::Adventure;
  if (f == StageEnter || f == StageRun || f == StageLeave) return Scene::Stage;
  if (f == ResultEnter || f == ResultRun || f == ResultLeave) return Scene::Result;
  return Scene::Other;
}

// The keys of flight: gun, missiles, pitch, roll, yaw and throttle.
const int kFlightKeys[] = {VK_SPACE, 'C', VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, 'A', 'S', 'Z'};

const char* PhaseName(int phase) {
  return phase == kPhaseFlight ? "flight" : phase == kPhaseDialogue ? "dialogue" : "boss";
}

struct Pilot {
  bool held[256] = {};
  Scene scene = Scene::None;
  uint64_t sceneStart = 0;  // the frame the scene began
  int games = 0;            // games started from the title
  int phase = -1;           // the stage's course phase last seen
  int state = -1;           // the stage's state last seen
  bool fightShot = false;
  uint64_t fightStart = 0;
  bool extending = false;  // flying out from a part that is too near
  bool quitting = false;

  void Key(int vk, bool down) {
    if (held[vk] == down) return;
    held[vk] = down;
    plat::JournalKey(static_cast<uint8_t>(vk), down);
  }
  void ReleaseAll() {
    for (int vk = 0; vk < 256; ++vk) Key(vk, false);
  }
  void ReleaseFlightKeys() {
    for (int vk : kFlightKeys) Key(vk, false);
  }
  // A key pressed at frame `at` of the scene and let go three frames later.
  void Tap(uint64_t age, uint64_t at, int vk) {
    if (age == at) Key(vk, true);
    if (age == at + 3) Key(vk, false);
  }
  void Shot(uint64_t frame, const char* name) {
    fprintf(stderr, "[walk] %llu shot %s\n", static_cast<unsigned long long>(frame), name);
    plat::ShootNextFrame();
  }

  void Report(uint64_t frame);
  void Frame(uint64_t frame);
  void Stage(uint64_t frame, uint64_t age);
  void Fight();
};

Pilot g_Pilot;

// A boss part that still counts: hit points left and not removed.
bool LivePart(const EnemyNode* n) { return n->kind >= kEnemyBossPart && n->hp > 0 && !n->dead; }

const EnemyNode* FirstEnemy() {
  return g_EnemyList && g_EnemyList->head ? g_EnemyList->head->next : nullptr;
}

// The live boss part nearest to the craft's nose (by angle), or null.
const EnemyNode* Target(const D3DXVECTOR3& pos, const D3DXVECTOR3& forward) {
  const EnemyNode* best = nullptr;
  float bestScore = 1e30f;
  for (const EnemyNode* n = FirstEnemy(); n; n = n->next) {
    if (!LivePart(n)) continue;
    D3DXVECTOR3 d(n->world._41 - pos.x, n->world._42 - pos.y, n->world._43 - pos.z);
    float len = D3DXVec3Length(&d);
    if (len < 1e-3f) continue;
    float cosine = D3DXVec3Dot(&d, &forward) / len;
    // Mostly the angle off the nose, a little the distance.
    float score = (1.0f - cosine) * 1000.0f + len * 0.05f;
    if (score < bestScore) {
      bestScore = score;
      best = n;
    }
  }
  return best;
}

// One axis of the steering: presses `more` or `less` so that the rate follows what the
// angle error asks for.
void Steer(Pilot* p, float errorDeg, float rate, float maxRate, int more, int less) {
  float want = errorDeg * 0.12f;
  if (want > maxRate) want = maxRate;
  if (want < -maxRate) want = -maxRate;
  bool up = rate < want - 0.1f;  // the rate moves by 0.2 a frame held, 0.1 let go
  bool down = rate > want + 0.1f;
  p->Key(more, up);
  p->Key(less, down);
}

void Pilot::Fight() {
  CPlayerCraft& c = g_Player;
  D3DXVECTOR3 pos(c.world._41, c.world._42, c.world._43);
  D3DXVECTOR3 ax(c.world._11, c.world._12, c.world._13);
  D3DXVECTOR3 ay(c.world._21, c.world._22, c.world._23);
  D3DXVECTOR3 az(c.world._31, c.world._32, c.world._33);
  const EnemyNode* t = Target(pos, az);
  Key(VK_SPACE, true);
  Key('C', true);
  if (!t) {  // nothing to steer at: fly straight on
    for (int vk : kFlightKeys)
      if (vk != VK_SPACE && vk != 'C') Key(vk, false);
    return;
  }
  D3DXVECTOR3 target(t->world._41, t->world._42, t->world._43);
  D3DXVECTOR3 d = target - pos;
  float dist = D3DXVec3Length(&d);
  // Too near to turn onto a small part: fly out, then come back on a straight run.
  if (!extending && dist < 90.0f) extending = true;
  if (extending && dist > 280.0f) extending = false;
  D3DXVECTOR3 aim = target;
  if (extending) {
    D3DXVECTOR3 away(pos.x - target.x, 0.0f, pos.z - target.z);
    if (D3DXVec3Length(&away) < 1.0f) away = D3DXVECTOR3(az.x, 0.0f, az.z);
    D3DXVec3Normalize(&away, &away);
    aim = pos + away * 300.0f;
    aim.y = target.y + 60.0f;
  }
  D3DXVECTOR3 e = aim - pos;
  float lx = D3DXVec3Dot(&e, &ax), ly = D3DXVec3Dot(&e, &ay), lz = D3DXVec3Dot(&e, &az);
  constexpr float kDeg = 57.29578f;
  float yawErr = std::atan2(lx, lz) * kDeg;                             // + right
  float pitchErr = std::atan2(ly, std::sqrt(lx * lx + lz * lz)) * kDeg;  // + above
  // A positive yaw rate turns the nose right; a positive pitch rate turns it down.
  Steer(this, yawErr, c.yawRate, 1.1f, 'S', 'A');
  Steer(this, -pitchErr, c.pitchRate, 0.8f, VK_UP, VK_DOWN);
  Key('Z', extending || (dist > 250.0f && std::fabs(yawErr) < 30.0f));
  // Level the wings slowly: hits shake the roll.
  float bank = std::atan2(ax.y, ay.y) * kDeg;
  Steer(this, -bank * 0.3f, c.rollRate, 0.6f, VK_LEFT, VK_RIGHT);
}

// The fight so far: the craft's energy, the live boss parts and their hit points.
void Pilot::Report(uint64_t frame) {
  int parts = 0, hp = 0;
  for (const EnemyNode* n = FirstEnemy(); n; n = n->next)
    if (LivePart(n)) {
      ++parts;
      hp += n->hp;
    }
  fprintf(stderr, "[walk] %llu fight stage=%d energy=%d parts=%d hp=%d\n",
          static_cast<unsigned long long>(frame), g_StageIndex, g_Player.energy, parts, hp);
  const CPlayerCraft& c = g_Player;
  D3DXVECTOR3 pos(c.world._41, c.world._42, c.world._43);
  D3DXVECTOR3 az(c.world._31, c.world._32, c.world._33);
  if (const EnemyNode* t = Target(pos, az))
    fprintf(stderr, "[walk]   target kind=%d hp=%d r=%.1f at %.0f %.0f %.0f craft %.0f %.0f %.0f\n",
            t->kind, t->hp, t->radius, t->world._41, t->world._42, t->world._43, pos.x, pos.y,
            pos.z);
  Shot(frame, "fight");
}

void Pilot::Stage(uint64_t frame, uint64_t age) {
  const StageState& s = g_StageState;
  if (!StageIsLoaded() || g_CurrentScene != StageRun) {
    // Before the load and after the release the record holds the last stage's values.
    plat::SetVirtualClockRate(1);
    if (quitting) Key(VK_ESCAPE, true);
    return;
  }
  if (s.phase != phase) {
    phase = s.phase;
    fprintf(stderr, "[walk] %llu phase %s stage=%d\n", static_cast<unsigned long long>(frame),
            PhaseName(phase), g_StageIndex);
    if (phase == kPhaseDialogue) Shot(frame, "dialogue");
  }
  if (s.state != state) {
    state = s.state;
    if (state == kStageCleared)
      fprintf(stderr, "[walk] %llu cleared stage=%d energy=%d score=%d\n",
              static_cast<unsigned long long>(frame), g_StageIndex, g_Player.energy, s.score);
    if (state == kStageFailed)
      fprintf(stderr, "[walk] %llu failed stage=%d energy=%d\n",
              static_cast<unsigned long long>(frame), g_StageIndex, g_Player.energy);
  }
  bool flying = s.state == kStagePlay || s.state == kStageBossFight;
  bool fight = s.state == kStageBossFight || s.phase == kPhaseBoss;
  // The clock runs fast only in free flight with the craft in hand.
  plat::SetVirtualClockRate(s.state == kStagePlay && s.phase == kPhaseFlight && !s.updateHook
                                ? kFastClock
                                : 1);

  if (games == 2 && s.phase == kPhaseFlight && !s.updateHook && flying && !quitting) {
    // The second game's first flight: everything a game starts from is fresh.
    fprintf(stderr, "[walk] %llu fresh stage=%d score=%d carried=%d line=%d boss=%d\n",
            static_cast<unsigned long long>(frame), g_StageIndex, s.score, g_CarriedScore,
            g_ScriptLineIndex, s.currentBoss != nullptr);
    Shot(frame, "second-flight");
    ReleaseAll();
    quitting = true;
    return;
  }
  if (quitting) {
    Key(VK_ESCAPE, true);
    return;
  }

  if (!flying || s.updateHook) {
    // Cut-scenes, the clear and the failure: hands off, except Enter for a dialogue.
    ReleaseFlightKeys();
    Key(VK_RETURN, s.phase == kPhaseDialogue);
    return;
  }
  if (!fight && s.phase == kPhaseFlight) {
    Key(VK_SPACE, true);
    Key('C', true);
    if (age % 120 == 60) Shot(frame, "flight");
    return;
  }
  if (!fight && s.phase == kPhaseDialogue) {
    Key(VK_RETURN, true);
    return;
  }
  Key(VK_RETURN, false);
  if (!fightShot && s.state == kStageBossFight) {
    fightShot = true;
    fightStart = frame;
    Shot(frame, "fight");
  }
  if (s.state == kStageBossFight && (frame - fightStart) % 300 == 150) Report(frame);
  Fight();
}

void Pilot::Frame(uint64_t frame) {
  Scene now = Current();
  if (now != scene) {
    ReleaseAll();
    plat::SetVirtualClockRate(1);
    scene = now;
    sceneStart = frame;
    phase = -1;
    state = -1;
    fightShot = false;
    extending = false;
    fprintf(stderr, "[walk] %llu scene %s stage=%d line=%d score=%d\n",
            static_cast<unsigned long long>(frame), Name(now), g_StageIndex, g_ScriptLineIndex,
            g_CarriedScore);
    if (now == Scene::Title) {
      ++games;
      DWORD fog = 0;
      if (g_RenderDevice) g_RenderDevice->GetRenderState(D3DRS_FOGENABLE, &fog);
      fprintf(stderr, "[walk] %llu title game=%d fog=%lu\n",
              static_cast<unsigned long long>(frame), games, static_cast<unsigned long>(fog));
    }
  }
  uint64_t age = frame - sceneStart;
  if (age > kSceneLimit && !quitting) {
    fprintf(stderr, "[walk] %llu stuck in %s\n", static_cast<unsigned long long>(frame),
            Name(now));
    ReleaseAll();
    quitting = true;
  }
  if (quitting && now != Scene::Stage) {
    Key(VK_ESCAPE, true);
    return;
  }
  switch (now) {
    case Scene::Logo:
      if (age == 20) Shot(frame, "logo");
      Tap(age, 40, VK_RETURN);
      break;
    case Scene::Title:
      if (age == 30) Shot(frame, "title");
      Tap(age, 50, VK_DOWN);
      Tap(age, 75, VK_RETURN);
      break;
    case Scene::Adventure:
      if (age == 60) Shot(frame, "adventure");
      Key(VK_RETURN, age >= 10);
      break;
    case Scene::Stage:
      Stage(frame, age);
      break;
    case Scene::Result:
      if (age == 100 || age == 450) Shot(frame, "result");
      Tap(age % 25, 0, VK_RETURN);
      break;
    default:
      break;
  }
}

void Observe(uint64_t frame) { g_Pilot.Frame(frame); }

// Installed before WinMain runs.
const bool g_Installed = [] {
  plat::SetFrameObserver(Observe);
  return true;
}();

}  // namespace
