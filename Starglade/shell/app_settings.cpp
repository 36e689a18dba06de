// Reading "/InitApp.ini".
#include "shell/app_settings.h"

#include <cstdio>
#include <cstring>

// Builds the settings path from the working directory and reads each value from that file into a
// new InitAppSettings, which the caller frees with DeleteInitApp. One flag, fits, decides whether
// the file is read at all; without it both reading helpers hand back defaults.
InitAppSettings* LoadInitApp(const char* fileName) {
  InitAppSettings* s = new InitAppSettings{};
  char dir[sizeof s->iniPath];
  DWORD len = GetCurrentDirectoryA(sizeof dir, dir);
  // GetCurrentDirectoryA returns 0 on failure and the needed size when the buffer is too small, so
  // both ends are tested. With the 12 characters of "/InitApp.ini", a directory of 243 characters
  // still fits (255 plus the terminator) and one of 244 does not.
  bool fits = len > 0 && len < sizeof dir &&
              snprintf(s->iniPath, sizeof s->iniPath, "%s%s", dir, fileName) <
                  int(sizeof s->iniPath);
  if (!fits) {
    // A truncated path could name some other file: read nothing and keep the defaults.
    fprintf(stderr, "[Starglade] the settings path is too long for %s; using the defaults\n",
            fileName);
    s->iniPath[0] = '\0';
  }
  const char* ini = fits ? s->iniPath : "";
  auto text = [&](const char* section, const char* key, char* out, DWORD size) {
    out[0] = '\0';
    if (fits) GetPrivateProfileStringA(section, key, "", out, size, ini);
  };
  auto number = [&](const char* section, const char* key, int def) {
    return fits ? int(GetPrivateProfileIntA(section, key, def, ini)) : def;
  };
  text("TITLE", "title", s->title, sizeof s->title);
  s->width = number("WINDOW_SIZE", "width", 640);
  s->height = number("WINDOW_SIZE", "height", 480);
  text("ICON", "icon", s->icon, sizeof s->icon);
  text("CURSOR", "cursor", s->cursor, sizeof s->cursor);
  s->window = number("WINDOWMODE", "window", 1);
  return s;
}

void DeleteInitApp(InitAppSettings* settings) { delete settings; }

void GetInitAppTitle(const InitAppSettings* settings, char* out) {
  // Copies the whole 128-byte array however short the title is, so out needs that full size.
  memcpy(out, settings->title, sizeof settings->title);
}

int GetInitAppWidth(const InitAppSettings* settings) { return settings->width; }
int GetInitAppHeight(const InitAppSettings* settings) { return settings->height; }
