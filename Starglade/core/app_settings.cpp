// Reading "/InitApp.ini".
#include "core/app_settings.h"

#include <cstdio>
#include <cstring>

#include "toolkit/folders.h"

namespace {

// Loads the window settings from an INI file into a heap object that the caller keeps and finally
// hands back for deletion. Loading stores the sizes exactly as read; a separate later call forces
// both sides into range in place. The size getters return whatever is stored, so they give the
// corrected size only after that call.
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

// The side as it can be used; a change is reported with the key as the file spells it.
int FitSide(const InitAppSettings* s, const char* key, int value, int smallest, int display) {
  int used = value;
  // The upper limit applies only if the display can hold the minimum: with smallest 640, a value
  // of 2000 becomes 1920 on a 1920 display but stays 2000 if display is 0.
  if (value < smallest)
    used = smallest;
  else if (display >= smallest && value > display)
    used = display;
  if (used != value) {
    char text[64] = "";
    // Read again as text because the number has lost the file's spelling: "abc" arrives here as 0.
    GetPrivateProfileStringA("WINDOW_SIZE", key, "", text, sizeof text, s->iniPath.c_str());
    fprintf(stderr, "[Starglade] InitApp.ini: [WINDOW_SIZE] %s=%s is %s; using %s=%d\n", key,
            text, value < smallest ? "smaller than the game's screen" : "larger than the display",
            key, used);
  }
  return used;
}

}  // namespace

InitAppSettings* LoadInitApp(const char* fileName) {
  InitAppSettings* s = new InitAppSettings{};
  // No separator is added, so fileName must bring its own leading slash.
  s->iniPath = WorkingDirectory() + fileName;
  const char* ini = s->iniPath.c_str();
  auto text = [&](const char* section, const char* key, char* out, DWORD size) {
    GetPrivateProfileStringA(section, key, "", out, size, ini);
  };
  auto number = [&](const char* section, const char* key, int def) {
    return int(GetPrivateProfileIntA(section, key, def, ini));
  };
  text("TITLE", "title", s->title, sizeof s->title);
  s->width = number("WINDOW_SIZE", "width", kDefaultWidth);
  s->height = number("WINDOW_SIZE", "height", kDefaultHeight);
  text("ICON", "icon", s->icon, sizeof s->icon);
  text("CURSOR", "cursor", s->cursor, sizeof s->cursor);
  s->window = number("WINDOWMODE", "window", 1);
  return s;
}

void FitWindowSize(InitAppSettings* settings) {
  settings->width = FitSide(settings, "width", settings->width, kDefaultWidth,
                            GetSystemMetrics(SM_CXSCREEN));
  settings->height = FitSide(settings, "height", settings->height, kDefaultHeight,
                             GetSystemMetrics(SM_CYSCREEN));
}

void DeleteInitApp(InitAppSettings* settings) { delete settings; }

void GetInitAppTitle(const InitAppSettings* settings, char* out) {
  // Copies the whole array, not just up to the terminator, so even a short title needs the full
  // buffer.
  memcpy(out, settings->title, sizeof settings->title);
}

int GetInitAppWidth(const InitAppSettings* settings) { return settings->width; }
int GetInitAppHeight(const InitAppSettings* settings) { return settings->height; }
