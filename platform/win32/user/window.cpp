// Window classes and windows on SDL. Our windows have no non-client area of their own: the
// SDL window is the client area, and the window manager draws the frame around it. So
// AdjustWindowRect leaves the rectangle as it is, and the width and height given to
// CreateWindowExA are the client size exactly.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "user.h"

namespace plat::user {
namespace {

struct WindowClass {
  std::string name;  // CP932
  WNDCLASSEXA wc;
  ATOM atom;
};

std::vector<WindowClass> g_classes;
// Windows still open when the process ends go with it: the table frees their records at
// exit (SDL_Quit closes their SDL windows).
struct WindowTable : std::vector<Window*> {
  ~WindowTable() {
    for (Window* w : *this) delete w;
  }
};
WindowTable g_windows;  // in creation order; the first is the main window
std::mutex g_windowLock;         // guards g_windows for lookups from other threads
std::thread::id g_windowThread;
std::atomic<HWND> g_raiseRequest{nullptr};
// SDL windows of destroyed windows whose GL context is still current: a Direct3D device
// may outlive its window (as on Windows) and release its resources afterwards, so the SDL
// window goes only once the context has left it (or with SDL at exit).
std::vector<SDL_Window*> g_retired;

void SweepRetired() {
  SDL_Window* current = SDL_GL_GetCurrentWindow();
  std::erase_if(g_retired, [&](SDL_Window* sdl) {
    if (sdl == current) return false;
    SDL_DestroyWindow(sdl);
    return true;
  });
}
ATOM g_nextAtom = 0xC000;

// Class names compare as on Windows: ASCII letters ignoring case, other bytes as they are.
bool SameClassName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

WindowClass* FindClass(const char* name) {
  if (!name) return nullptr;
  if (IS_INTRESOURCE(name)) {
    ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    for (WindowClass& c : g_classes)
      if (c.atom == atom) return &c;
    return nullptr;
  }
  for (WindowClass& c : g_classes)
    if (SameClassName(c.name, name)) return &c;
  return nullptr;
}

void SetGlAttributes() {
  // What the Direct3D device's GL context needs; SDL takes them at window creation.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
}

// Styles with an effect here, and those that only matter for child windows, scroll bars
// or menus we do not have.
constexpr DWORD kKnownStyles = WS_POPUP | WS_MINIMIZE | WS_VISIBLE | WS_CLIPSIBLINGS |
                               WS_CLIPCHILDREN | WS_MAXIMIZE | WS_CAPTION | WS_SYSMENU |
                               WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD kKnownExStyles = WS_EX_TOPMOST | WS_EX_APPWINDOW;

}  // namespace

namespace {

bool g_noDisplay = false;  // told once: the calls that need a display say nothing more

// What the display's absence looked like, for the one line that tells it.
std::string DisplayLookedFor() {
  const char* x11 = getenv("DISPLAY");
  const char* wayland = getenv("WAYLAND_DISPLAY");
  const bool hasX11 = x11 && *x11, hasWayland = wayland && *wayland;
  if (!hasX11 && !hasWayland) return "DISPLAY and WAYLAND_DISPLAY are not set";
  std::string out = "tried";
  if (hasWayland) out += std::string(" WAYLAND_DISPLAY=") + wayland;
  if (hasX11) out += std::string(hasWayland ? " and" : "") + " DISPLAY=" + x11;
  return out;
}

}  // namespace

bool EnsureVideo() {
  static const bool ok = [] {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // A driver asked for by name is the user's choice; otherwise SDL falls back to one
    // without a display by itself, and the game would run where nobody can see it.
    const char* asked = getenv("SDL_VIDEODRIVER");
    const bool chosen = asked && *asked;
    const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (chosen) {
      if (!up) LogFailure("SDL_InitSubSystem", "video: %s", SDL_GetError());
      return up;
    }
    const char* driver = up ? SDL_GetCurrentVideoDriver() : nullptr;
    if (driver && SDL_strcasecmp(driver, "offscreen") != 0 && SDL_strcasecmp(driver, "dummy") != 0)
      return true;
    if (up) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    fprintf(stderr,
            "[platform] no display could be opened (%s); SDL_VIDEODRIVER=offscreen runs the game "
            "headless\n",
            DisplayLookedFor().c_str());
    g_noDisplay = true;
    return false;
  }();
  return ok;
}

bool NoDisplay() { return !EnsureVideo() && g_noDisplay; }

Window* FindWindowRecord(HWND hwnd) {
  if (!hwnd) return nullptr;
  std::lock_guard<std::mutex> lock(g_windowLock);
  for (Window* w : g_windows)
    if (&w->handle == hwnd) return w;
  return nullptr;
}

Window* WindowFromSdlId(uint32_t id) {
  std::lock_guard<std::mutex> lock(g_windowLock);
  for (Window* w : g_windows)
    if (w->sdl && SDL_GetWindowID(w->sdl) == id) return w;
  return nullptr;
}

bool OnWindowThread() {
  return g_windowThread == std::thread::id() || g_windowThread == std::this_thread::get_id();
}

void RunPendingRaise() {
  HWND hwnd = g_raiseRequest.exchange(nullptr);
  if (hwnd) RaiseLocalWindow(hwnd);
  if (!g_retired.empty()) SweepRetired();
}

}  // namespace plat::user

namespace plat {

SDL_Window* SdlWindow(HWND__* hwnd) {
  user::Window* w = user::FindWindowRecord(hwnd);
  return w ? w->sdl : nullptr;
}

HWND__* MainWindow() {
  std::lock_guard<std::mutex> lock(user::g_windowLock);
  return user::g_windows.empty() ? nullptr : &user::g_windows.front()->handle;
}

HWND__* FindLocalWindowByClass(const char* cp932ClassName) {
  if (!cp932ClassName) return nullptr;
  std::lock_guard<std::mutex> lock(user::g_windowLock);
  for (user::Window* w : user::g_windows)
    if (!w->destroying && user::SameClassName(w->className, cp932ClassName)) return &w->handle;
  return nullptr;
}

void RaiseLocalWindow(HWND__* hwnd) {
  if (!user::OnWindowThread()) {
    // SDL's window calls belong to the thread that made the window: hand it over.
    user::g_raiseRequest = hwnd;
    return;
  }
  user::Window* w = user::FindWindowRecord(hwnd);
  if (!w || !w->sdl) return;
  SDL_ShowWindow(w->sdl);
  if (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(w->sdl);
  SDL_RaiseWindow(w->sdl);
}

bool Headless() {
  static const bool headless = [] {
    if (!user::EnsureVideo()) return true;
    const char* driver = SDL_GetCurrentVideoDriver();
    return !driver || SDL_strcasecmp(driver, "offscreen") == 0 ||
           SDL_strcasecmp(driver, "dummy") == 0;
  }();
  return headless;
}

bool WindowFocused(HWND__* hwnd) {
  if (Headless()) return true;
  SDL_Window* sdl = SdlWindow(hwnd);
  return sdl && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

}  // namespace plat

using plat::LogFailure;
using plat::user::Window;

extern "C" {

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpfnWndProc || !wc->lpszClassName) {
    LogFailure("RegisterClassExA", "missing size, procedure or class name");
    return 0;
  }
  if (IS_INTRESOURCE(wc->lpszClassName)) {
    LogFailure("RegisterClassExA", "class names given as atoms are not supported");
    return 0;
  }
  if (wc->lpszMenuName) {
    LogFailure("RegisterClassExA", "class menus are not supported");
    return 0;
  }
  const UINT known = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC | CS_CLASSDC | CS_NOCLOSE;
  if (wc->style & ~known) {
    LogFailure("RegisterClassExA", "class style 0x%x is not supported", wc->style & ~known);
    return 0;
  }
  if (plat::user::FindClass(wc->lpszClassName)) {
    LogFailure("RegisterClassExA", "class '%s' already exists",
               plat::Cp932ToUtf8(wc->lpszClassName).c_str());
    return 0;
  }
  plat::user::WindowClass c{wc->lpszClassName, *wc, plat::user::g_nextAtom++};
  c.wc.lpszClassName = nullptr;  // the caller's string need not outlive the call
  plat::user::g_classes.push_back(c);
  return c.atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
  auto& classes = plat::user::g_classes;
  plat::user::WindowClass* c = plat::user::FindClass(className);
  if (!c) return FALSE;
  for (Window* w : plat::user::g_windows)
    if (plat::user::SameClassName(w->className, c->name)) return FALSE;  // still in use
  classes.erase(classes.begin() + (c - classes.data()));
  return TRUE;
}

int WINAPI GetSystemMetrics(int index) {
  if (index != SM_CXSCREEN && index != SM_CYSCREEN) {
    LogFailure("GetSystemMetrics", "index %d is not supported", index);
    return 0;
  }
  SDL_DisplayMode mode{};
  if (!plat::user::EnsureVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) {
    if (!plat::user::NoDisplay()) LogFailure("GetSystemMetrics", "no display mode: %s", SDL_GetError());
    return 0;
  }
  return index == SM_CXSCREEN ? mode.w : mode.h;
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
  if (!rect) return FALSE;
  if (menu) {
    LogFailure("AdjustWindowRect", "windows with a menu bar are not supported");
    return FALSE;
  }
  // No non-client area: the client rectangle is the window rectangle.
  return TRUE;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
  plat::user::WindowClass* c = plat::user::FindClass(className);
  if (!c) {
    LogFailure(
        "CreateWindowExA", "no window class '%s'",
        className && !IS_INTRESOURCE(className) ? plat::Cp932ToUtf8(className).c_str() : "(atom)");
    return nullptr;
  }
  if (parent || menu || (style & WS_CHILD)) {
    LogFailure("CreateWindowExA", "child windows and menus are not supported");
    return nullptr;
  }
  if (style & ~plat::user::kKnownStyles) {
    LogFailure("CreateWindowExA", "window style 0x%x is not supported",
               style & ~plat::user::kKnownStyles);
    return nullptr;
  }
  if (exStyle & ~plat::user::kKnownExStyles) {
    LogFailure("CreateWindowExA", "extended style 0x%x is not supported",
               exStyle & ~plat::user::kKnownExStyles);
    return nullptr;
  }
  if (!plat::user::EnsureVideo()) return nullptr;

  if (width == CW_USEDEFAULT || width <= 0) width = 640;
  if (height == CW_USEDEFAULT || height <= 0) height = 480;
  int sx = x == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : x;
  int sy = x == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : y;  // y is ignored then

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  // The maximise box (or a sizing border) lets the user enlarge the window; the device
  // scales the picture to the client area.
  if (style & (WS_MAXIMIZEBOX | WS_THICKFRAME)) flags |= SDL_WINDOW_RESIZABLE;
  // A pop-up window without a caption has no frame at all.
  if ((style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
  if (exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;

  plat::user::SetGlAttributes();
  std::string caption = windowName ? plat::Cp932ToUtf8(windowName) : std::string();
  SDL_Window* sdl = SDL_CreateWindow(caption.c_str(), sx, sy, width, height, flags);
  if (!sdl) {
    LogFailure("CreateWindowExA", "SDL_CreateWindow: %s", SDL_GetError());
    return nullptr;
  }
  // The GL driver stays loaded from the first window to the end of the process. SDL would
  // unload it with the last window: the next window would load the driver and its shader
  // compiler again, and what the driver keeps in its own globals would be left behind in
  // unmapped memory, reported by the leak checker with frames nobody can name.
  static const bool keepGl = SDL_GL_LoadLibrary(nullptr) == 0;
  (void)keepGl;
  if (flags & SDL_WINDOW_RESIZABLE) SDL_SetWindowMinimumSize(sdl, 1, 1);

  Window* w = new Window;
  w->className = c->name;
  w->proc = c->wc.lpfnWndProc;
  w->sdl = sdl;
  w->style = style;
  w->cursor = c->wc.hCursor;
  {
    std::lock_guard<std::mutex> lock(plat::user::g_windowLock);
    if (plat::user::g_windows.empty()) plat::user::g_windowThread = std::this_thread::get_id();
    plat::user::g_windows.push_back(w);
  }
  HWND hwnd = &w->handle;
  // One icon per SDL window: the large one, else the small one.
  plat::user::ApplyIcon(w, c->wc.hIcon ? c->wc.hIcon : c->wc.hIconSm);
  plat::user::ApplyCursor(c->wc.hCursor);

  CREATESTRUCTA cs{};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.cx = width;
  cs.cy = height;
  cs.x = x;
  cs.y = y;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  if (w->proc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (style & WS_MAXIMIZE)
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
  else if (style & WS_MINIMIZE)
    ShowWindow(hwnd, SW_SHOWMINIMIZED);
  else if (style & WS_VISIBLE)
    ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
  Window* w = plat::user::FindWindowRecord(hwnd);
  if (!w || w->destroying) return FALSE;
  w->destroying = true;
  if (w->sdl) SDL_HideWindow(w->sdl);
  w->proc(hwnd, WM_DESTROY, 0, 0);
  w->proc(hwnd, WM_NCDESTROY, 0, 0);
  {
    std::lock_guard<std::mutex> lock(plat::user::g_windowLock);
    auto& ws = plat::user::g_windows;
    ws.erase(std::remove(ws.begin(), ws.end(), w), ws.end());
  }
  plat::user::DropMessagesFor(hwnd);
  if (w->sdl) {
    plat::user::g_retired.push_back(w->sdl);
    plat::user::SweepRetired();
  }
  delete w;
  return TRUE;
}

BOOL WINAPI ShowWindow(HWND hwnd, int cmdShow) {
  Window* w = plat::user::FindWindowRecord(hwnd);
  if (!w) return FALSE;
  Uint32 before = SDL_GetWindowFlags(w->sdl);
  BOOL wasVisible = (before & SDL_WINDOW_SHOWN) ? TRUE : FALSE;
  switch (cmdShow) {
    case SW_HIDE:
      SDL_HideWindow(w->sdl);
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      SDL_ShowWindow(w->sdl);
      if (before & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) SDL_RestoreWindow(w->sdl);
      break;
    case SW_SHOW:
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
      SDL_ShowWindow(w->sdl);
      break;
    case SW_SHOWMAXIMIZED:
      SDL_ShowWindow(w->sdl);
      SDL_MaximizeWindow(w->sdl);
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      SDL_ShowWindow(w->sdl);
      SDL_MinimizeWindow(w->sdl);
      break;
    default:
      LogFailure("ShowWindow", "unknown command %d", cmdShow);
      return wasVisible;
  }
  bool visible = cmdShow != SW_HIDE;
  if (visible != static_cast<bool>(wasVisible)) w->proc(hwnd, WM_SHOWWINDOW, visible, 0);
  return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
  // The device draws the whole client area every frame; there is no pending paint region.
  return plat::user::FindWindowRecord(hwnd) ? TRUE : FALSE;
}

BOOL WINAPI IsWindow(HWND hwnd) { return plat::user::FindWindowRecord(hwnd) ? TRUE : FALSE; }

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
  Window* w = plat::user::FindWindowRecord(hwnd);
  if (!w || !rect) return FALSE;
  int width = 0, height = 0;
  SDL_GetWindowSize(w->sdl, &width, &height);
  *rect = RECT{0, 0, width, height};
  return TRUE;
}

}  // extern "C"
