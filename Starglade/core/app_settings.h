// The window settings read once from "/InitApp.ini" in the working directory.
#pragma once

#include <windows.h>

#include <string>

struct InitAppSettings {
  std::string iniPath;  // the working directory followed by the file name, any length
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
// Keeps the window size to what the game, its window and its device can take: a width or
// height below the game's 640 x 480 screen (zero, negative, not a number) becomes that
// default, one beyond the display is cut to the display's. Each change is one stderr line
// naming the file, the key and the value used. Called once the instance is known to be the
// only one, before the window is made.
void FitWindowSize(InitAppSettings* settings);
void DeleteInitApp(InitAppSettings* settings);
void GetInitAppTitle(const InitAppSettings* settings, char* out);  // out: at least 128 bytes
int GetInitAppWidth(const InitAppSettings* settings);
int GetInitAppHeight(const InitAppSettings* settings);
