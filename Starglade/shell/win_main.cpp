// The program's entry: settings, single instance, window, devices, main loop and shutdown.
#include <windows.h>
#include <mmsystem.h>

#include <Tonewell.h>

#include <cstdio>

#include "core/joystick.h"
#include "shell/scene_flow.h"
#include "shell/shell.h"
#include "stage/stage_types.h"
#include "toolkit/toolkit.h"

// Brings up settings, the single-instance mutex, the window, Direct3D, sound, the joystick and the
// managers in that order, then runs a message loop that calls the current scene function whenever
// the message queue is empty. A quit message and a scene that ends both leave the loop for the
// same shutdown code. The globals give the scenes the devices, the music buffer and the scene to
// run next.
InitAppSettings* g_AppSettings = nullptr;
SceneFunc g_CurrentScene = nullptr;
IDirect3DDevice9* g_RenderDevice = nullptr;
IDirectSound8* g_SoundDevice = nullptr;
IDirectSoundBuffer* g_PrimarySoundBuffer = nullptr;
IDirectSoundBuffer8* g_TitleMusic = nullptr;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int cmdShow) {
  g_AppSettings = LoadInitApp("/InitApp.ini");

  HANDLE mutex = CreateMutexA(nullptr, TRUE, "Multiplex_Starting_Prevention");
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    // The first instance holds the mutex; this handle never owned it, so it is only closed.
    if (mutex) CloseHandle(mutex);
    char title[sizeof g_AppSettings->title];
    GetInitAppTitle(g_AppSettings, title);
    // The title goes in as the window class name, not as the caption, so only a window whose class
    // carries that text is found.
    HWND other = FindWindowA(title, nullptr);
    if (other && SetForegroundWindow(other))
      fprintf(stderr, "[Starglade] another copy of the game is running; it was brought to the front\n");
    else
      fprintf(stderr, "[Starglade] another copy of the game is running, but its window could not be "
                      "brought to the front\n");
    return 0;
  }

  FitWindowSize(g_AppSettings);
  HWND window = nullptr;
  if (!CreateAppWindow(instance, &window, cmdShow, g_AppSettings)) {
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return kExitFailure;
  }

  // Zeroed at the start because ReleaseDirect3D receives it even when InitDirect3D gives up
  // halfway; whatever was not reached still reads as null.
  D3DContext context = {};
  if (!InitDirect3D(window, g_AppSettings, &context)) {
    MessageBoxA(nullptr, "DirectXの初期化に失敗しました\n終了します", "Starglade", MB_OK);
    ReleaseDirect3D(&context);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return kExitFailure;
  }
  g_RenderDevice = context.device;
  // The game's holders of default-pool resources, let go and made again around a reset.
  AddDeviceResource(&context, &g_RenderTarget);
  AddDeviceResource(&context, &g_EdgeOutline);
  AddDeviceResource(&context, StageDeviceResource());

  // A failed sound start is reported but does not end the program, unlike a failed window or
  // Direct3D start.
  if (!InitDS(&g_SoundDevice, window, &g_PrimarySoundBuffer))
    MessageBoxA(nullptr, "InitDirectSound", "FAILED", MB_OK);

  if (g_JoyInput.Create(window, instance)) g_JoyInput.SetupJoystick(window);

  LayerManager* layers = nullptr;
  QLManager* messages = nullptr;
  PWManager* choices = nullptr;
  CreateManagers(&layers, &messages, &choices, context, window);

  TeamLogoEnter(layers, nullptr, nullptr, nullptr);
  timeBeginPeriod(1);

  MSG msg = {};
  do {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } else if (g_CurrentScene) {
      int r = g_CurrentScene(layers, messages, choices, &context);
      // After a reset the loop simply goes on, and the next idle pass calls whatever scene
      // g_CurrentScene holds.
      if (r == kSceneLost) {
        ResetDevice(&context);
      } else if (r == kSceneEnd) {
        msg.wParam = g_ExitCode;  // "end" gives 0, a step that failed its failure code
        break;
      }
    }
  } while (msg.message != WM_QUIT);

  StageLeave(layers, messages, choices, &context);
  EndScriptProgress();
  DeleteManagers(layers, messages, choices, window);
  ReleaseDirect3D(&context);
  g_RenderDevice = nullptr;
  // The music buffer was made from the sound device, so it is released before FinDS takes the
  // device down.
  if (g_TitleMusic) {
    g_TitleMusic->Release();
    g_TitleMusic = nullptr;
  }
  FinDS(g_SoundDevice, g_PrimarySoundBuffer);
  g_SoundDevice = nullptr;
  g_PrimarySoundBuffer = nullptr;
  g_JoyInput.Release();
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  // Must name the same period as the timeBeginPeriod call before the loop.
  timeEndPeriod(1);
  return static_cast<int>(msg.wParam);
}
