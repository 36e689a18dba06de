// What the game's entry sets up before a stage runs, for tests that drive stages in process:
// a 640 x 480 window (offscreen when headless), the device with the entry's render states and
// a lockable back buffer, and the sound device (a real mixer on the dummy audio driver),
// published in the entry's globals g_RenderDevice, g_SoundDevice and g_PrimarySoundBuffer.
#pragma once

#include <windows.h>
#include <d3d9.h>

struct GameDevices {
  HWND window = nullptr;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;  // null when it could not be made
};

// Makes the window and the devices. A missing sound device leaves g_SoundDevice null, as the
// game runs without sound.
void OpenGameDevices(GameDevices* d);
// Releases what OpenGameDevices made and clears the globals.
void CloseGameDevices(GameDevices* d);
