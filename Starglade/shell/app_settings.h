// The window settings read once from "/InitApp.ini" in the working directory.
#pragma once

#include <windows.h>

struct InitAppSettings {
  char iniPath[256];  // the working directory followed by the file name
  char title[128];    // [TITLE] title: window class name and first part of the caption
  int width;          // [WINDOW_SIZE] width: back-buffer and client width
  int height;         // [WINDOW_SIZE] height
  char icon[128];     // [ICON] icon: icon file name
  char cursor[128];   // [CURSOR] cursor: cursor file; a value starting with '0' selects the
                      // system arrow and the standard application icon
  int window;         // [WINDOWMODE] window: 1 windowed, 0 full screen
};

// Reads the settings from the working directory's fileName ("/InitApp.ini"); a missing file
// or key gives its default.
InitAppSettings* LoadInitApp(const char* fileName);
void DeleteInitApp(InitAppSettings* settings);
void GetInitAppTitle(const InitAppSettings* settings, char* out);  // out: at least 128 bytes
int GetInitAppWidth(const InitAppSettings* settings);
int GetInitAppHeight(const InitAppSettings* settings);
