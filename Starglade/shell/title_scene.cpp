// The title scene's steps: the letters and the menu over the backdrop, the white fade, and the
// teardown before the first adventure.
#include "shell/title_scene.h"

#include <windows.h>
#include <mmsystem.h>

#include <Lamintra.h>
#include <Pickwen.h>
#include <Quillet.h>
#include <Tonewell.h>

#include "core/joystick.h"
#include "shell/scene_flow.h"

// Drives the title one frame at a time, with the step to run next held in g_CurrentScene.
// TitleEnter sets up the sprites, menu, music and backdrop, and TitleRun draws and reads input
// until a choice starts the fade or ends the game. TitleFadeOut whitens the picture, has
// TitleLeave take the scene down and passes on to AdvEnter. The two scene times are shared: they
// pace the cursor in TitleRun and delay the white in TitleFadeOut. Layers, messages and choices
// may be null, but context may not.
float g_SwayX = 0.0f;
float g_SwayY = 0.0f;
float g_SwayStepX = 1.0f;
float g_SwayStepY = 1.0f;

namespace {

struct TitleLetter {
  uint32_t sprite;
  const char* texture;
  const char* image;  // NULL: the texture of an earlier letter, reused
  int x, y, centerX, centerY, angle;
};

// AnimateTitleLetters relies on sprites 10 to 16 in this order and repeats these x and y values,
// so change both together. A letter without an image must come after the one that loads its
// texture, as the second "A" does.
const TitleLetter kLetters[] = {
    {10, "S", "DATA/bitmap/S.png", 50, 56, 30, 50, 10},
    {11, "T", "DATA/bitmap/T.png", 114, 83, 29, 50, -7},
    {12, "A", "DATA/bitmap/A.png", 176, 60, 29, 50, 20},
    {13, "R", "DATA/bitmap/R.png", 256, 70, 25, 48, -10},
    {14, "GL", "DATA/bitmap/GL.png", 316, 80, 50, 10, 5},
    {15, "A", nullptr, 416, 70, 29, 50, -20},
    {16, "DE", "DATA/bitmap/DE.png", 484, 70, 77, 20, -5},
};

struct MenuImage {
  uint32_t sprite;
  const char* texture;
  const char* image;
  RECT src;
};

const MenuImage kMenuImages[] = {
    {1, "start", "DATA/bitmap/START.png", {0, 0, 144, 38}},
    {2, "option", "DATA/bitmap/OPTION.png", {0, 0, 144, 38}},
    {3, "end", "DATA/bitmap/END.png", {0, 0, 144, 38}},
    {4, "current", "DATA/bitmap/waku.png", {0, 0, 275, 134}},
};

struct MenuChoice {
  int key, x, y, frameX, frameY;
};

// The key is also the sprite number of the caption in kMenuImages and the result that TitleRun
// tests, so the three must agree.
const MenuChoice kChoices[] = {
    {1, 420, 290, 395, 267},
    {2, 420, 356, 395, 328},
    {3, 440, 412, 395, 388},
};

constexpr DWORD kCursorRepeatMs = 140;
constexpr DWORD kFadeDelayMs = 400;

bool g_MusicFailureShown = false;

// The menu images stay in Pickwen's group "PW" from one visit to the next: a later visit
// finds them there and loads nothing again.
bool MenuImagesLoaded(const PWManager* choices) {
  if (!choices->group) return false;
  // The first image stands for all four, because BuildMenu loads them together.
  for (const LayerSprite* s = choices->group->sprites; s; s = s->next)
    if (s->id == kMenuImages[0].sprite) return true;
  return false;
}

void BuildMenu(LayerManager* layers, PWManager* choices) {
  choices->SetActive(choices, 1);
  if (layers && !MenuImagesLoaded(choices))
    for (const MenuImage& m : kMenuImages)
      layers->LoadSprite(layers, "PW", m.sprite, m.texture, m.image, 0, 0, m.src, 0, 0, 0);
  // The area has the size of the frame image, 275 x 134, not of the smaller captions.
  RECT area = {0, 0, 275, 134};
  for (const MenuChoice& c : kChoices) {
    choices->AddChoice(choices, c.key, c.x, c.y, area);
    // Item 1 uses sprite 4, the frame, and gets its own position below; item 2 uses the caption
    // whose number is the key.
    choices->AddChoiceItem(choices, c.key, 1, 1, 3, 4);
    choices->AddChoiceItem(choices, c.key, 2, 2, 3, c.key);
    choices->SetItemPosition(choices, c.key, 1, c.frameX, c.frameY);
  }
}

void StartTitleMusic() {
  // One buffer at a time: the one an earlier visit left goes first.
  if (g_TitleMusic) {
    g_TitleMusic->Release();
    g_TitleMusic = nullptr;
  }
  if (LoadOggFile("DATA/sound/loop17.ogg", 2, g_SoundDevice, &g_TitleMusic) == 1 &&
      g_TitleMusic) {
    g_TitleMusic->Play(0, 0, DSBPLAY_LOOPING);
    return;
  }
  // Left null after a failure, so that TitleFadeOut, which tests the pointer, has nothing to stop.
  g_TitleMusic = nullptr;
  // The cause stays for the whole run (no sound device, or the file): told once.
  if (!g_MusicFailureShown) {
    g_MusicFailureShown = true;
    MessageBoxA(nullptr, "Wavファイルのロードに失敗しました", "Starglade", MB_OK);
  }
}

// The direction turns only once a limit has been passed. From 0 with step 1 the value climbs to 6,
// since 5 is not yet over the limit, then falls by 0.25 a call to -5.25. From there it swings
// between -5.25 and 5.25, 42 calls each way.
void StepSway(float* value, float* step) {
  if (*value < -5.0f) *step = 0.25f;
  if (*value > 5.0f) *step = -0.25f;
  *value += *step;
}

}  // namespace

void RestoreShellDeviceState(D3DContext* context) {
  IDirect3DDevice9* d = context->device;
  // The defaults go first, so that the settings below have the last word.
  SetDefaultRenderState(context);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetRenderState(D3DRS_RANGEFOGENABLE, FALSE);
  d->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
  d->SetTexture(0, nullptr);
  // The whole back buffer: a stage may end inside a letterboxed cut-scene, and the camera's
  // projection takes its aspect from the viewport.
  D3DVIEWPORT9 full = {0, 0, context->present.BackBufferWidth,
                       context->present.BackBufferHeight, 0.0f, 1.0f};
  // Direct3D 9 accepts a back buffer size of 0 for a window, but a viewport needs a real size.
  if (full.Width == 0 || full.Height == 0) {
    full.Width = 640;
    full.Height = 480;
  }
  d->SetViewport(&full);
}

void UnbindSceneResources(IDirect3DDevice9* device) {
  // The device holds a reference to whatever is bound, so a released texture or buffer would live
  // on until it is unbound.
  device->SetTexture(0, nullptr);
  device->SetStreamSource(0, nullptr, 0, 0);
  device->SetIndices(nullptr);
}

// Only the offsets are cleared; the steps keep their size and direction, and TitleEnter sets those
// itself.
void ResetTitleSway() { g_SwayX = g_SwayY = 0.0f; }

void AnimateTitleLetters(LayerManager* layers) {
  StepSway(&g_SwayX, &g_SwayStepX);
  StepSway(&g_SwayY, &g_SwayStepY);
  if (!layers) return;
  const float X = g_SwayX, Y = g_SwayY;
  const float pos[7][2] = {{50 + X, 56},      {114, 83 + Y},     {176 + X, 60 + Y},
                           {256, 70 - Y},     {316 - X, 80},     {416 - X, 70 - Y},
                           {484 + X, 70 - Y}};
  // The group is addressed by its number 10 here, the one TitleEnter registers under the name
  // "Title".
  for (int i = 0; i < 7; ++i)
    layers->SetSpritePosition(layers, 10, 10 + i, static_cast<int>(pos[i][0]),
                              static_cast<int>(pos[i][1]));
}

int StartFade(LayerManager* layers, IDirect3DDevice9* device) {
  // White with alpha 0, so the sprite starts invisible; TitleFadeOut then raises the alpha alone.
  g_FadeColor = 0x00FFFFFF;
  if (layers) {
    // The fade covers the whole back buffer, also when the settings ask for more than
    // 640 x 480.
    int w = g_AppSettings ? GetInitAppWidth(g_AppSettings) : 640;
    int h = g_AppSettings ? GetInitAppHeight(g_AppSettings) : 480;
    if (w < 640) w = 640;
    if (h < 480) h = 480;
    RECT whole = {0, 0, 0, 0};
    layers->AddGroup(layers, 12, "fade");
    layers->CreateColorTexture(layers, "fade", "fade_color", w, h, 0xFFFFFFFF, device);
    layers->AddSprite(layers, "fade", "fade_color", 10, 0, 0, whole, 0, 0, 0);
    layers->SetSpriteColor(layers, "fade", 10, g_FadeColor);
  }
  // Equal times make the elapsed time 0, so the wait of kFadeDelayMs starts with the choice and
  // not with the last cursor move.
  g_SceneTime = g_SceneStartTime = timeGetTime();
  return 1;
}

int TitleEnter(LayerManager* layers, QLManager* messages, PWManager* choices,
               D3DContext* context) {
  IDirect3DDevice9* d = context->device;
  // Must come before InitTitleBackdrop, whose camera projection depends on the viewport set here.
  RestoreShellDeviceState(context);
  g_SwayStepX = g_SwayStepY = 1.0f;
  ResetTitleSway();

  if (layers) {
    layers->AddGroup(layers, 10, "Title");
    RECT whole = {0, 0, 0, 0};
    for (const TitleLetter& l : kLetters) {
      if (l.image)
        layers->LoadSprite(layers, "Title", l.sprite, l.texture, l.image, l.x, l.y, whole,
                           l.centerX, l.centerY, l.angle);
      else
        layers->AddSprite(layers, "Title", l.texture, l.sprite, l.x, l.y, whole, l.centerX,
                          l.centerY, l.angle);
    }
  }
  if (choices) BuildMenu(layers, choices);

  StartTitleMusic();
  d->SetRenderState(D3DRS_LIGHTING, TRUE);

  if (!InitTitleBackdrop(d)) {
    MessageBoxA(nullptr, "Xファイルの読み込みに失敗しました。強制終了します。", "Starglade エラー",
                MB_OK);
    // TitleLeave also sets g_CurrentScene to AdvEnter, so it is the returned kSceneEnd that tells
    // the caller to stop.
    TitleLeave(layers, messages, choices, context);
    g_ExitCode = kExitFailure;
    return kSceneEnd;
  }
  g_CurrentScene = TitleRun;
  g_SceneStartTime = g_SceneTime = timeGetTime();
  return kSceneGoOn;
}

int TitleRun(LayerManager* layers, QLManager* messages, PWManager* choices,
             D3DContext* context) {
  IDirect3DDevice9* d = context->device;
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  d->BeginScene();
  // The sway is scaled down to world units: at 5.25 the aircraft is raised by 0.0525.
  DrawTitleBackdrop(d, g_SwayY / 100.0f);
  if (layers) layers->DrawLayers(layers);
  if (choices) choices->DrawChoices(choices);

  JoyFlags joy = g_JoyInput.GetJoyState();
  // Here g_SceneStartTime is the time of the last cursor move. A held key moves the cursor again
  // only after more than 140 ms, not on every frame.
  if (choices && g_SceneTime - g_SceneStartTime > kCursorRepeatMs) {
    if (GetAsyncKeyState(VK_UP) || (joy & kJoyUp)) {
      choices->HandleInput(choices, 7);
      g_SceneStartTime = timeGetTime();
    }
    if (GetAsyncKeyState(VK_DOWN) || (joy & kJoyDown)) {
      choices->HandleInput(choices, 6);
      g_SceneStartTime = timeGetTime();
    }
  }
  if (choices && (GetAsyncKeyState(VK_RETURN) || (joy & kJoyButton1))) {
    choices->HandleInput(choices, 8);
    int key = choices->TakeResult(choices);
    // Keys 1 and 2 both lead into the fade, and 3 ends the game. With any other result the frame
    // goes on as usual.
    if (key == 1 || key == 2) {
      StartFade(layers, d);
      g_CurrentScene = TitleFadeOut;
      // The frame of the decision is finished and shown like any other.
      d->EndScene();
      d->Present(nullptr, nullptr, nullptr, nullptr);
      return kSceneGoOn;
    }
    if (key == 3) {
      d->EndScene();
      TitleLeave(layers, messages, choices, context);
      return kSceneEnd;
    }
  }

  g_SceneTime = timeGetTime();
  d->EndScene();
  // A lost device goes to the main loop's reset; the title carries on where it was.
  if (FAILED(d->Present(nullptr, nullptr, nullptr, nullptr))) return kSceneLost;
  // Runs after a successful Present, so the letters do not move on while the device is lost.
  AnimateTitleLetters(layers);
  Sleep(1);
  return kSceneGoOn;
}

int TitleFadeOut(LayerManager* layers, QLManager* messages, PWManager* choices,
                 D3DContext* context) {
  IDirect3DDevice9* d = context->device;
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  d->BeginScene();
  if (g_SceneTime - g_SceneStartTime >= kFadeDelayMs) {
    // Adds 3 to the alpha byte. Starting from 0 it reaches exactly 255 on the 85th step, and the
    // test below ends the fade before the byte could overflow. A step that does not divide 255
    // could wrap past the end.
    g_FadeColor += 0x03000000;
    if (layers) layers->SetSpriteColor(layers, "fade", 10, g_FadeColor);
    DrawTitleBackdropFlyAway(d, g_SwayY / 100.0f);
    if (layers) layers->DrawLayers(layers);
    if ((g_FadeColor >> 24) >= 0xFF) {
      // The opaque frame is shown before the title goes.
      d->EndScene();
      d->Present(nullptr, nullptr, nullptr, nullptr);
      TitleLeave(layers, messages, choices, context);
      // The music is stopped but its buffer is kept; StartTitleMusic releases it on the next
      // visit.
      if (g_TitleMusic) g_TitleMusic->Stop();
      g_CurrentScene = AdvEnter;
      return kSceneGoOn;
    }
  } else {
    // During the wait the aircraft is already flying off. The letters stand still throughout this
    // step, since the sway is not advanced here.
    DrawTitleBackdropFlyAway(d, g_SwayY / 100.0f);
    if (layers) layers->DrawLayers(layers);
  }
  g_SceneTime = timeGetTime();
  d->EndScene();
  if (FAILED(d->Present(nullptr, nullptr, nullptr, nullptr))) return kSceneLost;
  return kSceneGoOn;
}

// Serves the normal end, the "end" choice and a failed TitleEnter, so the "fade" group may not
// have been created. The menu images in group "PW" and the music buffer are left for the next
// visit.
int TitleLeave(LayerManager* layers, QLManager* messages, PWManager* choices,
               D3DContext* context) {
  // Nothing of the title stays bound to the device once its textures go.
  UnbindSceneResources(context->device);
  if (choices) choices->DeleteAllChoices(choices);
  if (messages) messages->DeleteAll(messages);
  if (layers) {
    layers->DeleteGroup(layers, "Title");
    layers->DeleteGroup(layers, "fade");
  }
  ReleaseTitleBackdrop();
  // Takes back the lighting that TitleEnter switched on.
  context->device->SetRenderState(D3DRS_LIGHTING, FALSE);
  g_CurrentScene = AdvEnter;
  return kSceneGoOn;
}
