// MessageBoxA: a modal SDL message box on a display; in log mode or without a display a
// line on stderr and an entry in the box log, never blocking.
#include <SDL.h>

#include <mutex>

#include "user.h"

namespace plat::user {
namespace {

std::mutex g_boxLock;
std::vector<BoxRecord> g_boxes;
// The log keeps one entry for a run of identical boxes; stderr gets the first line at once
// and, when the run ends (another box, ClearBoxLog or exit), one line with the count.
bool g_runOpen = false;

// A box is one line on stderr: line breaks in the text are written as "\n".
std::string OneLine(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n')
      out += "\\n";
    else if (c != '\r')
      out += c;
  }
  return out;
}

void PrintBox(const std::string& caption, const std::string& text, unsigned count) {
  if (count > 1)
    fprintf(stderr, "[%s] %s (%u times)\n", OneLine(caption).c_str(), OneLine(text).c_str(), count);
  else
    fprintf(stderr, "[%s] %s\n", OneLine(caption).c_str(), OneLine(text).c_str());
}

void CloseRunLocked() {
  if (g_runOpen && !g_boxes.empty() && g_boxes.back().count > 1) {
    const BoxRecord& b = g_boxes.back();
    PrintBox(b.caption, b.text, b.count);
  }
  g_runOpen = false;
}

void CloseRunAtExit() {
  std::lock_guard<std::mutex> lock(g_boxLock);
  CloseRunLocked();
}

struct ButtonSet {
  int count;
  int ids[3];
  const char* labels[3];
};

const ButtonSet kButtonSets[] = {
    {1, {IDOK}, {"OK"}},
    {2, {IDOK, IDCANCEL}, {"OK", "Cancel"}},
    {3, {IDABORT, IDRETRY, IDIGNORE}, {"Abort", "Retry", "Ignore"}},
    {3, {IDYES, IDNO, IDCANCEL}, {"Yes", "No", "Cancel"}},
    {2, {IDYES, IDNO}, {"Yes", "No"}},
    {2, {IDRETRY, IDCANCEL}, {"Retry", "Cancel"}},
};

}  // namespace
}  // namespace plat::user

namespace plat {

std::vector<BoxRecord> BoxLog() {
  std::lock_guard<std::mutex> lock(user::g_boxLock);
  return user::g_boxes;
}

void ClearBoxLog() {
  std::lock_guard<std::mutex> lock(user::g_boxLock);
  user::CloseRunLocked();
  user::g_boxes.clear();
}

}  // namespace plat

extern "C" int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  using namespace plat::user;
  const UINT known =
      MB_TYPEMASK | MB_ICONMASK | MB_DEFMASK | MB_MODEMASK | MB_SETFOREGROUND | MB_TOPMOST;
  UINT buttons = type & MB_TYPEMASK;
  UINT icon = type & MB_ICONMASK;
  UINT def = (type & MB_DEFMASK) >> 8;
  if ((type & ~known) || buttons > MB_RETRYCANCEL || icon > MB_ICONASTERISK ||
      (type & MB_MODEMASK) == MB_MODEMASK) {
    plat::LogFailure("MessageBoxA", "flags 0x%x are not supported", type);
    return 0;
  }
  const ButtonSet& set = kButtonSets[buttons];
  if (static_cast<int>(def) >= set.count) def = 0;  // as Windows: the first button

  // Windows' caption for a null caption is "Error".
  std::string cap = caption ? plat::Cp932ToUtf8(caption) : std::string("Error");
  std::string body = text ? plat::Cp932ToUtf8(text) : std::string();

  if (plat::Driver().logBoxes || plat::Headless()) {
    std::lock_guard<std::mutex> lock(g_boxLock);
    static bool atExit = (atexit(CloseRunAtExit), true);
    (void)atExit;
    if (g_runOpen && !g_boxes.empty() && g_boxes.back().caption == cap &&
        g_boxes.back().text == body) {
      ++g_boxes.back().count;
    } else {
      CloseRunLocked();
      g_boxes.push_back({cap, body, 1});
      g_runOpen = true;
      PrintBox(cap, body, 1);
    }
    // Nobody presses a button: the default one answers.
    return set.ids[def];
  }

  PrintBox(cap, body, 1);
  SDL_MessageBoxButtonData data[3] = {};
  for (int i = 0; i < set.count; ++i) {
    data[i].buttonid = set.ids[i];
    data[i].text = set.labels[i];
    if (i == static_cast<int>(def)) data[i].flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
  }
  // Escape answers Cancel where there is one, else (a lone OK) OK.
  for (int i = 0; i < set.count; ++i)
    if (set.ids[i] == IDCANCEL || set.count == 1)
      data[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  SDL_MessageBoxData box{};
  box.flags = icon == MB_ICONHAND          ? SDL_MESSAGEBOX_ERROR
              : icon == MB_ICONEXCLAMATION ? SDL_MESSAGEBOX_WARNING
              : icon == 0                  ? 0
                                           : SDL_MESSAGEBOX_INFORMATION;
  box.window = plat::SdlWindow(owner);
  box.title = cap.c_str();
  box.message = body.c_str();
  box.numbuttons = set.count;
  box.buttons = data;
  int pressed = 0;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) {
    plat::LogFailure("MessageBoxA", "SDL_ShowMessageBox: %s", SDL_GetError());
    return set.ids[def];
  }
  if (pressed < 0) {  // closed without a button: Cancel where there is one, else the default
    for (int i = 0; i < set.count; ++i)
      if (set.ids[i] == IDCANCEL) return IDCANCEL;
    return set.ids[def];
  }
  return pressed;
}
