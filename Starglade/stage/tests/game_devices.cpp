#include "game_devices.h"

#include <Tonewell.h>

#include "core/d3d_context.h"
#include "shell/shell.h"
#include "testsupport/offscreen_device.h"

void OpenGameDevices(GameDevices* d) {
  // The test-support library's offscreen device: its back buffer is lockable, tests read the
  // picture back. A device that cannot be made leaves device null.
  testsupport::DeviceOptions options;
  options.width = 640;
  options.height = 480;
  testsupport::OffscreenDevice made;
  made.Open(options);
  d->window = made.window;
  d->d3d = made.d3d;
  d->device = made.device;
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
  testsupport::OffscreenDevice{d->window, d->d3d, d->device}.Close();
  *d = GameDevices{};
}
