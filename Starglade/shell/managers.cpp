// The three layer-library managers.
//
// Placeholder until the layer libraries and their manager set-up land: no manager is
// created, so the three pointers stay null and the scenes draw nothing of their own.
#include "shell/shell.h"

void CreateManagers(LayerManager** layers, QLManager** messages, PWManager** choices,
                    D3DContext, HWND) {
  *layers = nullptr;
  *messages = nullptr;
  *choices = nullptr;
}

void DeleteManagers(LayerManager*, QLManager*, PWManager*, HWND) {}
