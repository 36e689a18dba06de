// The three layer-library managers: created once at start-up, deleted at shutdown in the
// reverse order; and the texture loader that Lamintra and Quillet call.
#include <stdio.h>

#include "shell/managers.h"

int LoadTextureCallback(IDirect3DTexture9** slot, const char* path) {
  if (!slot) return 0;
  IDirect3DTexture9* texture = nullptr;
  // A colour key makes the loader choose a format with alpha, so the key and the area
  // beyond the image are transparent even for a 24-bit bitmap.
  HRESULT hr = D3DXCreateTextureFromFileExA(
      g_RenderDevice, path ? path : "", D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
      D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0xFFFF00FF, nullptr, nullptr, &texture);
  if (FAILED(hr)) {
    *slot = nullptr;  // the node is kept without a texture and draws nothing
    MessageBoxA(nullptr, "テクスチャの読み込みに失敗", "", MB_OK);
    return 0;
  }
  *slot = texture;
  return 1;
}

void CreateManagers(LayerManager** layers, QLManager** messages, PWManager** choices,
                    D3DContext context, HWND window) {
  *layers = CreateLayerManager(LoadTextureCallback, context.sprite);
  *messages = CreateQLManager(LoadTextureCallback, context.sprite, context.device, window);
  *choices = CreatePWManager(*layers, *messages, context.sprite, context.device);
  if (!*layers || !*messages || !*choices)
    fprintf(stderr, "Starglade: a layer-library manager could not be created (out of memory)\n");
}

void DeleteManagers(LayerManager* layers, QLManager* messages, PWManager* choices, HWND window) {
  DeletePWManager(choices);  // deletes its group through the layer manager: first
  // The libraries free their records only: what the scene (or its script) left when the
  // game ended goes here, while the device still lives.
  if (messages) messages->DeleteAll(messages);
  DeleteQLManager(messages, window);
  if (layers) layers->DeleteAllGroups(layers);
  DeleteLayerManager(layers);
}
