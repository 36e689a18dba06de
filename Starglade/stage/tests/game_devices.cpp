#include "game_devices.h"

#include <Tonewell.h>

#include "core/d3d_context.h"
#include "shell/shell.h"

void OpenGameDevices(GameDevices* d, const char* className) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = className;
  RegisterClassExA(&wc);
  d->window = CreateWindowExA(0, className, className, WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                              nullptr, nullptr, nullptr, nullptr);
  d->d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 640;
  pp.BackBufferHeight = 480;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;  // tests read the picture back
  if (!d->d3d || FAILED(d->d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, d->window,
                                             D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                             &d->device)))
    d->device = nullptr;
  g_RenderDevice = d->device;
  if (d->device) {
    D3DContext context{};  // the states the game's entry sets on its device
    context.device = d->device;
    SetDefaultRenderState(&context);
  }
  if (!InitDS(&g_SoundDevice, d->window, &g_PrimarySoundBuffer)) g_SoundDevice = nullptr;
}

void CloseGameDevices(GameDevices* d) {
  if (g_SoundDevice) FinDS(g_SoundDevice, g_PrimarySoundBuffer);
  g_SoundDevice = nullptr;
  g_PrimarySoundBuffer = nullptr;
  g_RenderDevice = nullptr;
  if (d->device) d->device->Release();
  if (d->d3d) d->d3d->Release();
  if (d->window) DestroyWindow(d->window);
  *d = GameDevices{};
}
