// The title's 3D backdrop: the sky dome, the aircraft with its silhouette outline and turning
// propeller, and ten cloud billboards drifting past the camera.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/title_scene.h"
#include "stage/craft.h"
#include "stage/effects.h"
#include "stage/stage_types.h"
#include "toolkit/edge_outline.h"
#include "toolkit/folders.h"
#include "toolkit/sprite_queue.h"
#include "toolkit/texture_manager.h"

// Builds, moves and draws the 3D scene behind the title. InitTitleBackdrop has to succeed before
// either draw function runs: it fills the shared mesh slots, places the player, sky and camera,
// and gives the task list a record for each cloud. Both draw functions paint the sky first, then
// the aircraft, then the clouds. Drawing the clouds runs the task list, so every drawn frame also
// moves them one step. ReleaseTitleBackdrop takes it all down and is called after a failed setup
// too.
CObject3D g_TitleSky;
ViewFrustum g_TitleFrustum;

namespace {

constexpr int kCloudCount = 10;
constexpr float kCloudFarthest = 5000.0f;
constexpr float kCloudRadius = 600.0f;

struct BackdropMesh {
  const char* file;
  const char* caption;
};

// The position here is the slot in g_StageMeshes: 0 is the aircraft, 1 the sky, 2 the propeller.
// Changing the order would swap the models.
const BackdropMesh kBackdropMeshes[3] = {
    {"m3.x", "NOT FOUND"},
    {"s.x", "NOT FOUND"},
    {"puro.x", "NOTO FOUND"},
};

// Into base + sub; false (and one stderr line) when the folder cannot be entered.
bool EnterFolder(const std::string& base, const char* sub) {
  std::string path = base + sub;
  if (SetCurrentDirectoryA(path.c_str())) return true;
  fprintf(stderr, "[title] cannot enter the folder %s\n", path.c_str());
  return false;
}

void PlaceCloud(CObject3D* cloud, float x, float y, float z) {
  cloud->world._41 = x;
  cloud->world._42 = y;
  cloud->world._43 = z;
}

// The aircraft: the body (subset 0) unlit with its outline, the rest lit.
void DrawAircraft(IDirect3DDevice9* device) {
  g_Player.SetWorldTransform(device);
  CXMesh& craft = g_StageMeshes[0];
  if (craft.mesh && craft.materialCount > 0) {
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetMaterial(&craft.materials[0]);
    device->SetTexture(0, craft.textures[0]);
    craft.mesh->DrawSubset(0);
  }
  g_EdgeOutline.Draw(device, g_Player.world);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  if (craft.mesh) {
    g_Player.SetWorldTransform(device);
    // Subset 0 has been drawn unlit above, so the count starts at 1; a craft with one material
    // draws nothing here.
    for (DWORD i = 1; i < craft.materialCount; ++i) {
      device->SetMaterial(&craft.materials[i]);
      device->SetTexture(0, craft.textures[i]);
      craft.mesh->DrawSubset(i);
    }
  }
  g_Player.DrawPropeller(device, &g_StageMeshes[2]);
}

void DrawSky(IDirect3DDevice9* device) {
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  g_TitleSky.SetWorldTransform(device);
  g_TitleSky.Draw(device);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
}

// The queue is emptied first, then each cloud's task adds this frame's sprite, then DrawAll paints
// them. Call it once a frame: a second call would move the clouds again.
void DrawClouds(IDirect3DDevice9* device) {
  g_SpriteQueue.Clear();
  g_SpriteQueue.SetCamera(&g_Camera.world);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  if (g_TaskList) g_TaskList->RunTasks(g_TaskList);
  g_SpriteQueue.DrawAll(device);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
}

}  // namespace

// Returns 0, after a message box, when a mesh cannot be loaded, and 1 otherwise. A missing bitmap
// folder or a lack of memory costs clouds but does not stop the title.
int InitTitleBackdrop(IDirect3DDevice9* device) {
  const std::string base = WorkingDirectory();

  // The meshes are loaded by bare file name, so the current folder must be DATA/xfile until the
  // loop ends. It is then set back to base.
  bool inside = EnterFolder(base, "/DATA/xfile");
  for (int i = 0; i < 3; ++i) {
    if (!inside || !g_StageMeshes[i].Load(device, kBackdropMeshes[i].file)) {
      char text[64];
      snprintf(text, sizeof text, "XFILE:%s", kBackdropMeshes[i].file);
      MessageBoxA(nullptr, text, kBackdropMeshes[i].caption, MB_OK);
      // The caller ends the program; the folder is put back all the same.
      if (inside) SetCurrentDirectoryA(base.c_str());
      return 0;
    }
  }
  SetCurrentDirectoryA(base.c_str());
  if (EnterFolder(base, "/DATA/bitmap")) {
    g_TextureManager.StoreTexture(device, "smoke.png");
    SetCurrentDirectoryA(base.c_str());
  }

  g_Player.mesh = &g_StageMeshes[0];
  g_Player.Reset();

  g_TitleSky.mesh = &g_StageMeshes[1];
  g_TitleSky.ResetMatrix();
  g_TitleSky.Scale(20000.0f, 20000.0f, 20000.0f);
  g_TitleSky.Translate(0.0f, -1500.0f, 0.0f);

  g_EdgeOutline.Create(device, g_StageMeshes[0].mesh);

  g_Camera.ResetMatrix();
  g_Camera.Translate(0.0f, 0.0f, -5.0f);
  g_Camera.ApplyView(device);
  g_Camera.ApplyProjection(device);
  // Built once from the camera's present matrix. Code that moves the camera must build it again,
  // or clouds are tested against the old view.
  BuildViewFrustum(&g_TitleFrustum, 60.0f, g_Camera.aspect, 34000.0f, 0.05f, &g_Camera.world);

  g_TaskList = NewTaskList();
  if (!g_TaskList) return 1;  // no memory for the clouds: the title runs without them
  for (int i = 0; i < kCloudCount; ++i) {
    CEffectObject* cloud = NewTaskRecord<CEffectObject>();
    if (!cloud) break;
    cloud->transform.ResetMatrix();
    // The start ranges are z 100 to 199, y -25 to 24 and x -320 to 319, all ahead of the camera at
    // z -5.
    float z = static_cast<float>(rand() % 100 + 100);
    float y = static_cast<float>(rand() % 50 - 25);
    float x = static_cast<float>(rand() % 640 - 320);
    cloud->transform.Translate(x, y, z);
    TaskNode* task = g_TaskList->AddTask(g_TaskList);
    if (!task) {
      // No task holds the record yet, so it is freed here. Clouds added before this one stay in
      // the list.
      free(cloud);
      break;
    }
    task->ownsData = 1;
    task->data = cloud;
    task->fn = TitleCloud_Step;
  }
  return 1;
}

int TitleCloud_Step(TaskNode* node) {
  CObject3D& cloud = static_cast<CEffectObject*>(node->data)->transform;
  D3DXVECTOR3 pos(cloud.world._41, cloud.world._42, cloud.world._43);
  D3DXVECTOR3 toEye = pos - g_Camera.eye;
  float d = D3DXVec3Length(&toEye);
  // Near clouds are more opaque: a distance of 2500 gives 177, 1000 gives 254, and below about 980
  // the sum passes 255 and is cut. Far clouds could go negative, but the distance test before
  // drawing keeps alpha at about 50 or more.
  int alpha = static_cast<int>(255.0f - d * 255.0f / kCloudFarthest + 50.0f);
  if (alpha > 255) alpha = 255;

  cloud.AlignForwardTo(&g_Camera.world);
  cloud.world._41 -= 5.0f;
  cloud.world._43 -= 5.0f;
  // A cloud that has passed the camera starts again ahead and to the right. From z 100 it reaches
  // -10 on the 22nd step, behind the camera at -5, and moves to z 400 to 549.
  if (g_Camera.world._43 > cloud.world._43) {
    float x = static_cast<float>(rand() % 200 + 330);
    float y = static_cast<float>(rand() % 50 - 25);
    float z = static_cast<float>(rand() % 150 + 400);
    PlaceCloud(&cloud, x, y, z);
  }

  D3DXVECTOR3 now(cloud.world._41, cloud.world._42, cloud.world._43);
  IDirect3DTexture9* smoke = g_TextureManager.GetTexture(0);
  // Without its texture a cloud would be a plain white square: it is left out.
  if (smoke && d < kCloudFarthest && IsSphereInFrustum(&g_TitleFrustum, &now, kCloudRadius)) {
    SpriteItem item = {};
    item.left = 0.0f;
    item.top = 0.0f;
    item.right = 128.0f;
    item.bottom = 128.0f;
    item.texture = smoke;
    item.colour = (static_cast<D3DCOLOR>(alpha) << 24) | 0xFFFFFF;
    D3DXMATRIX half;
    D3DXMatrixScaling(&half, 0.5f, 0.5f, 0.5f);
    // The scaling comes first in the product, so the quad is halved while the cloud's position
    // stays as it is.
    D3DXMatrixMultiply(&item.world, &half, &cloud.world);
    item.mode = kSpriteQuad;
    g_SpriteQueue.Add(item);
  }
  return 1;
}

int DrawTitleBackdrop(IDirect3DDevice9* device, float bob) {
  DrawSky(device);
  g_Player.ResetMatrix();
  g_Player.RotateY(30.0f);
  g_Player.Translate(-2.0f, bob - 1.5f, 0.35f);
  DrawAircraft(device);
  DrawClouds(device);
  return 1;
}

int DrawTitleBackdropFlyAway(IDirect3DDevice9* device, float bob) {
  DrawSky(device);
  // The matrix is rebuilt each frame, so speed works as the distance flown so far: ten frames add
  // 5 to the z offset.
  g_Player.speed += 0.5f;
  g_Player.ResetMatrix();
  g_Player.Translate(-2.0f, bob - 1.5f, 0.35f + g_Player.speed);
  g_Player.RotateY(30.0f);
  DrawAircraft(device);
  DrawClouds(device);
  return 1;
}

void ReleaseTitleBackdrop() {
  for (int i = 0; i < 3; ++i) g_StageMeshes[i].Free();
  g_TextureManager.ReleaseAllTextures();
  g_EdgeOutline.Release();
  // The list exists only once the meshes loaded.
  if (g_TaskList) {
    g_TaskList->Release(g_TaskList);
    g_TaskList = nullptr;
  }
  // Both pointers lead into g_StageMeshes, whose contents were freed above.
  g_Player.mesh = nullptr;
  g_TitleSky.mesh = nullptr;
}
