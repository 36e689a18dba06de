// The stage file reader, the field and enemy spawning.
#include "stage/stage_file.h"

#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>

#include "stage/effects.h"
#include "stage/enemy.h"
#include "stage/stage_sound.h"
#include "stage/stage_types.h"
#include "toolkit/folders.h"

// Turns a stage text file into enemies and builds the scenery around them. Load_Stage passes the
// open file to ReadStageEntries, which hands each accepted entry to SpawnEnemy through a callback,
// and the new nodes go into g_EnemyList. That list must therefore exist before loading. Load_Stage
// also stores stageIndex, which BuildField uses to choose meshes, so it has to run first.
// BuildField owns the mesh and instance arrays until Release, and Draw relies on their order.
StageData g_StageData;

namespace {
// Lies outside the real kinds, so a block with an unknown header can still be followed to its end.
constexpr BYTE kNoKind = 0xFF;

// One whole line, however long, without its "\n" or "\r\n" (a file written on Windows reads
// the same). False at the end of the file.
bool ReadLine(FILE* file, std::string* line) {
  line->clear();
  char buffer[256];
  bool any = false;
  // fgets returns at most 255 characters here, so a 600-character line is joined from three reads.
  while (fgets(buffer, sizeof(buffer), file)) {
    any = true;
    line->append(buffer);
    if (!line->empty() && line->back() == '\n') break;
  }
  while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
  // Tells an empty line, which is true with empty text, from the end of the file.
  return any;
}

bool Blank(const std::string& line) {
  return line.find_first_not_of(" \t\r\f\v") == std::string::npos;
}

// Compares only the start of the text after "#": "#ZAKO1 left" matches, "# ZAKO1" with a space
// does not. The caller makes sure that the line has a "#".
BYTE KindOfHeader(const std::string& line) {
  const char* keyword = line.c_str() + line.find('#') + 1;
  if (strncmp(keyword, "ZAKO1", 5) == 0) return kEnemyZako1;
  if (strncmp(keyword, "ZAKO2", 5) == 0) return kEnemyZako2;
  if (strncmp(keyword, "ZAKO3", 5) == 0) return kEnemyZako3;
  if (strncmp(keyword, "FLYINGBASE", 10) == 0) return kEnemyFlyingBase;
  return kNoKind;
}

void Enter(const std::string& dir) {
  if (!SetCurrentDirectoryA(dir.c_str()))
    fprintf(stderr, "Load_Stage: cannot enter the folder %s\n", dir.c_str());
}

void SpawnFromFile(BYTE kind, float x, float y, float z, float scale, float yaw) {
  SpawnEnemy(kind, x, y, z, scale, yaw);
}

// The memory comes from calloc, so it must be given back with free(), which runs no destructor.
template <typename T>
T* NewRecord() {
  void* p = calloc(1, sizeof(T));
  return p ? new (p) T() : nullptr;
}

// A new node of kind placed at world, with its own zeroed record of type R; both are freed and
// NULL is returned when either cannot be had.
template <class R>
EnemyNode* NewNodeWithRecord(EnemyKind kind, float radius, int hp, int mesh,
                             const D3DXMATRIX& world, R** record) {
  EnemyNode* node = NewEnemyNode();
  R* rec = NewRecord<R>();
  // Either allocation may have failed alone; free() accepts the null one.
  if (!node || !rec) {
    free(node);
    free(rec);
    return nullptr;
  }
  node->world = world;
  node->kind = kind;
  node->radius = radius;
  node->hp = hp;
  node->model = &g_StageMeshes[mesh];
  node->extra = rec;
  node->ownsExtra = 1;
  *record = rec;
  return node;
}

void AddNode(EnemyNode* node) {
  if (g_EnemyList) g_EnemyList->AddEnemy(g_EnemyList, node);
}

// Places 20 clusters of 10 clouds. The fixed seed gives the same sky on each load, and it also
// restarts the rand() sequence for whatever draws from it next.
void ScatterClouds() {
  srand(0);
  for (int cluster = 0; cluster < 20; ++cluster) {
    float cx = (rand() % 300 - 150) * 40.0f;
    float cy = (rand() % 20) * 40.0f;
    float cz = (rand() % 300 - 150) * 40.0f;
    for (int i = 0; i < 10; ++i) {
      float ox = (rand() % 40 - 20) * 100.0f;
      float oy = (rand() % 30 - 20) * 30.0f;
      float oz = (rand() % 40 - 20) * 100.0f;
      CloudEffect* cloud = NewTaskRecord<CloudEffect>();
      // The random numbers for this cloud are already drawn, so leaving it out does not move the
      // later ones.
      if (!cloud) continue;
      D3DXVECTOR3 at(cx + ox, cy + oy, cz + oz);
      InitCloudEffect(cloud, 0, &at);
      SpawnEffect(kEffectCloud, 1, cloud);
    }
  }
}
}  // namespace

// Works as a two-state reader: outside a block it looks for a "#" line, inside one it takes
// entries until the next "#". The kind read from the header holds for the whole block.
int ReadStageEntries(FILE* file, const char* name, StageEntryFn spawn) {
  std::string line;
  int lineNo = 0;
  int spawned = 0;
  bool inBlock = false;
  BYTE kind = kNoKind;
  while (ReadLine(file, &line)) {
    ++lineNo;
    // A ";" anywhere drops the whole line, even after a complete entry or on a "#" line.
    if (line.find(';') != std::string::npos) continue;
    bool hash = line.find('#') != std::string::npos;
    if (!inBlock) {
      if (!hash) continue;
      kind = KindOfHeader(line);
      inBlock = true;
      if (kind == kNoKind)
        fprintf(stderr, "Load_Stage: %s line %d: unknown enemy kind, its entries are skipped\n",
                name, lineNo);
      continue;
    }
    // The text of a closing line is not read as a header. "#ZAKO1", entries, "#ZAKO2" ends the
    // first block without opening a second; a further "#" line is needed for that.
    if (hash) {  // closes the block and is used up
      inBlock = false;
      continue;
    }
    if (Blank(line)) continue;
    float v[5];
    // All five numbers are required: "10, 20, 30, 1" yields four and is skipped. Text after the
    // fifth is ignored.
    if (sscanf(line.c_str(), "%f, %f, %f, %f, %f", &v[0], &v[1], &v[2], &v[3], &v[4]) != 5) {
      fprintf(stderr, "Load_Stage: %s line %d: not an entry \"x, y, z, scale, yaw\", skipped\n",
              name, lineNo);
      continue;
    }
    // Tested after parsing, so malformed lines in an unknown block are still reported. Such
    // entries are not counted as spawned.
    if (kind == kNoKind) continue;
    spawn(kind, v[0], v[1], v[2], v[3], v[4]);
    ++spawned;
  }
  return spawned;
}

int StageData::Load_Stage(IDirect3DDevice9*, const char* path, int index) {
  // Set before the file is opened, so BuildField still picks the right field when the file is
  // missing.
  stageIndex = index;
  FILE* file = fopen(path, "r");
  if (!file) {
    MessageBoxA(nullptr, "ステージファイルがありません", "Load_Stage", MB_OK);
    return 0;
  }
  // A file that places nothing (cut, empty or not a stage file) is named: the stage then
  // runs without enemies and without its intro.
  if (ReadStageEntries(file, path, SpawnFromFile) == 0)
    fprintf(stderr, "Load_Stage: %s: no enemy entry (no \"#\" block of \"x, y, z, scale, yaw\" "
                    "lines); the stage has no enemies\n", path);
  fclose(file);
  return 1;
}

void SpawnEnemy(BYTE kind, float x, float y, float z, float scale, float yaw) {
  if (!g_EnemyList) return;
  D3DXMATRIX s, r, t;
  D3DXMatrixScaling(&s, scale, scale, scale);
  D3DXMatrixRotationY(&r, yaw * 0.017453292f);
  D3DXMatrixTranslation(&t, x, y, z);
  // Vectors are rows here, so the order reads left to right: scale and turn about the model's
  // origin, then move to x, y, z. Translating earlier would swing the enemy around the world's
  // origin.
  const D3DXMATRIX w = s * r * t;

  if (kind == kEnemyZako1) {
    Zako1Formation* lr = nullptr;
    // The leader is created first because the wingmen point to its record, though it joins the
    // list after them.
    EnemyNode* leader = NewNodeWithRecord(kEnemyZako1, 2.0f, 100, kMeshZako1, w, &lr);
    if (!leader) return;
    lr->isLeader = 1;
    lr->armMesh = &g_StageMeshes[kMeshZako1Arm];
    for (int i = 0; i < 4; ++i) {
      Zako1Formation* wr = nullptr;
      EnemyNode* wing = NewNodeWithRecord(kEnemyZako1, 2.5f, 100, kMeshZako1, w, &wr);
      // A wingman that cannot be allocated leaves its entry in lr->wings null, since the record
      // starts zeroed; the others are still made.
      if (!wing) continue;
      wr->armMesh = &g_StageMeshes[kMeshZako1Arm];
      wr->leader = lr;
      wr->leaderWorld = w;
      lr->wings[i] = wr;
      AddNode(wing);
    }
    AddNode(leader);
    return;
  }

  if (kind == kEnemyZako2) {
    Zako2Record* rec = nullptr;
    EnemyNode* node = NewNodeWithRecord(kEnemyZako2, 3.5f, 100, kMeshZako2, w, &rec);
    if (!node) return;
    rec->shots.Clear();
    rec->home = D3DXVECTOR3(x, y, z);
    rec->jinkDir = 0;
    rec->sound = DuplicateStageSound(kSoundBuhii);
    AddNode(node);
    return;
  }

  if (kind == kEnemyFlyingBase) {
    FlyingBaseRecord* rec = nullptr;
    EnemyNode* node = NewNodeWithRecord(kEnemyFlyingBase, 30.0f, 3800, kMeshBalloon, w, &rec);
    if (!node) return;
    rec->propMesh = &g_StageMeshes[kMeshBalloonProp];
    // Points at the list's own counter rather than copying it, so the record sees later changes
    // and must not use it after the list is gone.
    rec->zako2Count = &g_EnemyList->kindCount[kEnemyZako2];
    // Equals the hp given to the node above; the two belong together when either is changed.
    rec->lastHp = 3800;
    rec->sound = DuplicateStageSound(kSoundExplodes);
    AddNode(node);
  }
  // ZAKO3 and any other kind: nothing.
}

void StageData::BuildField(IDirect3DDevice9* device) {
  const std::string w = WorkingDirectory();
  Enter(w + "/DATA/xfile");
  // Must come before meshCount changes, because Release uses it to free the old meshes. Going from
  // three to two would otherwise leave one unfreed.
  Release();
  if (stageIndex == 0) {
    meshCount = 2;
    meshes = new CXMesh[2];
    instances = new CObject3D[2];
    meshes[0].Load(device, "s.x");
    meshes[1].Load(device, "sea_.x");
    // Instances are listed in drawing order, not in mesh order: the sea, meshes[1], is drawn
    // before meshes[0].
    instances[0].mesh = &meshes[1];
    instances[0].ResetMatrix();
    instances[0].Scale(10.0f, 10.0f, 10.0f);
    instances[0].Translate(0.0f, -3000.0f, 0.0f);
    instances[1].mesh = &meshes[0];
    instances[1].ResetMatrix();
    instances[1].Scale(18000.0f, 6000.0f, 18000.0f);
    ScatterClouds();
  } else {
    meshCount = 3;
    meshes = new CXMesh[3];
    instances = new CObject3D[3];
    meshes[0].Load(device, "s2.x");
    meshes[1].Load(device, "sea2.x");
    meshes[2].Load(device, "sute2.x");
    instances[0].mesh = &meshes[1];
    instances[0].ResetMatrix();
    instances[0].Scale(10.0f, 10.0f, 10.0f);
    instances[0].Translate(0.0f, -3000.0f, 0.0f);
    instances[1].mesh = &meshes[0];
    instances[1].ResetMatrix();
    instances[1].Scale(18000.0f, 6000.0f, 18000.0f);
    instances[2].mesh = &meshes[2];
    instances[2].ResetMatrix();
    instances[2].Scale(1900.0f, 1900.0f, 1900.0f);
    instances[2].Translate(0.0f, -2000.0f, 0.0f);
  }
  // Later relative paths count from the working directory, so it is restored.
  Enter(w);
}

void StageData::Draw(IDirect3DDevice9* device) {
  if (!instances) return;
  for (int i = 0; i < meshCount; ++i) {
    // Only the later stages have an object at index 2. It alone is lit, so moving it in the table
    // would change the lighting.
    if (i == 2) device->SetRenderState(D3DRS_LIGHTING, TRUE);
    instances[i].SetWorldTransform(device);
    instances[i].Draw(device);
    if (i == 2) device->SetRenderState(D3DRS_LIGHTING, FALSE);
  }
}

// Can be called repeatedly: the pointers are cleared after deletion, and Draw then does nothing.
void StageData::Release() {
  if (meshes) {
    for (int i = 0; i < meshCount; ++i) meshes[i].Free();
    delete[] meshes;
    meshes = nullptr;
  }
  if (instances) {
    delete[] instances;
    instances = nullptr;
  }
}
