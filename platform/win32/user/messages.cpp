// The message queue: SDL's events become window messages, PeekMessageA takes them out,
// DispatchMessageA hands them to the window procedure.
#include <SDL.h>

#include <deque>
#include <mutex>

#include "user.h"

namespace plat::user {
namespace {

// Guards the queue and both quit fields. It is not recursive, so nothing that posts, pumps or
// calls QuitPending may run while it is held.
std::mutex g_queueLock;
std::deque<MSG> g_queue;
// PostQuitMessage does not queue: WM_QUIT is handed out once the queue holds nothing else.
bool g_quitPending = false;
int g_quitCode = 0;

// A null hwnd accepts messages for any window, -1 accepts those without a window, and any other
// handle must match exactly. The range is inclusive and 0, 0 lets every message through, so lo =
// hi = WM_CHAR picks out just that one.
bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
  if (hwnd == reinterpret_cast<HWND>(-1)) {
    if (m.hwnd) return false;
  } else if (hwnd && m.hwnd != hwnd) {
    return false;
  }
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

// Size, focus and close changes are queued, so the window procedure sees them when the program
// dispatches, not in the middle of a pump.
void HandleWindowEvent(const SDL_WindowEvent& e) {
  Window* w = WindowFromSdlId(e.windowID);
  if (!w) return;
  HWND hwnd = &w->handle;
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      PostMessageA(hwnd, WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      PostMessageA(hwnd, WM_SETFOCUS, 0, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      PostMessageA(hwnd, WM_KILLFOCUS, 0, 0);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      // The event carries the new size but not the show state, which is read from the window as it
      // is now.
      Uint32 flags = SDL_GetWindowFlags(w->sdl);
      WPARAM kind = (flags & SDL_WINDOW_MINIMIZED)   ? SIZE_MINIMIZED
                    : (flags & SDL_WINDOW_MAXIMIZED) ? SIZE_MAXIMIZED
                                                     : SIZE_RESTORED;
      // Width goes in the low 16 bits and height in the high 16: 800 x 600 becomes 0x02580320.
      PostMessageA(hwnd, WM_SIZE, kind, MAKELONG(e.data1, e.data2));
      break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
      PostMessageA(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: {
      int width = 0, height = 0;
      // These events bring no size of their own, so SDL is asked for it.
      SDL_GetWindowSize(w->sdl, &width, &height);
      PostMessageA(hwnd, WM_SIZE,
                   e.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED,
                   MAKELONG(width, height));
      break;
    }
    case SDL_WINDOWEVENT_ENTER:
      ApplyCursor(w->cursor);
      break;
    default:
      break;
  }
}

// The key table is updated before the message is built, because PostKeyMessage reads the Alt state
// from it. The state changes even when there is no window to notify.
void HandleKey(const SDL_KeyboardEvent& e) {
  uint8_t vk = VirtualKeyFor(e.keysym);
  if (!vk) return;
  bool down = e.state == SDL_PRESSED;
  bool wasDown = SetKeyState(vk, down);
  Window* w = WindowFromSdlId(e.windowID);
  // A key event whose window is not known goes to the main window.
  HWND hwnd = w ? &w->handle : MainWindow();
  if (hwnd) PostKeyMessage(hwnd, vk, down, wasDown || e.repeat);
}

}  // namespace

bool QuitPending() {
  std::lock_guard<std::mutex> lock(g_queueLock);
  return g_quitPending;
}

// Compares handles exactly, so a null hwnd would remove the messages that belong to no window.
void DropMessagesFor(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_queueLock);
  std::erase_if(g_queue, [&](const MSG& m) { return m.hwnd == hwnd; });
}

}  // namespace plat::user

namespace plat {

// The journal is replayed before the early returns, so it runs even without video or off the
// window thread.
void PumpEvents() {
  ReplayJournal();
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  if (!user::OnWindowThread()) return;  // SDL's events belong to the window thread
  user::RunPendingRaise();
  SDL_PumpEvents();
  SDL_Event e;
  // Lasts for one call: a close event drained ahead of SDL_QUIT in the same pump keeps WM_CLOSE
  // from being posted twice.
  bool closePosted = false;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        user::HandleKey(e.key);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        // The buttons are keys too for GetAsyncKeyState.
        uint8_t vk = e.button.button == SDL_BUTTON_LEFT     ? VK_LBUTTON
                     : e.button.button == SDL_BUTTON_RIGHT  ? VK_RBUTTON
                     : e.button.button == SDL_BUTTON_MIDDLE ? VK_MBUTTON
                                                            : 0;
        if (vk) user::SetKeyState(vk, e.type == SDL_MOUSEBUTTONDOWN);
        break;
      }
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) closePosted = true;
        user::HandleWindowEvent(e.window);
        break;
      case SDL_QUIT:
        // The last window's close button (already posted as WM_CLOSE) or a signal: the
        // main window is asked to close, which runs the normal shutdown.
        if (!closePosted) {
          // Without a main window the quit is requested directly, unless one is pending, whose
          // exit code would otherwise be overwritten with 0.
          if (HWND main = MainWindow())
            PostMessageA(main, WM_CLOSE, 0, 0);
          else if (!user::QuitPending())
            PostQuitMessage(0);
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace plat

extern "C" {

// A null hwnd is accepted and queues a message without a window; an unknown handle is refused.
BOOL WINAPI PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd && !plat::user::FindWindowRecord(hwnd)) return FALSE;
  MSG m{};
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = plat::NowMs();
  std::lock_guard<std::mutex> lock(plat::user::g_queueLock);
  plat::user::g_queue.push_back(m);
  return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
  std::lock_guard<std::mutex> lock(plat::user::g_queueLock);
  plat::user::g_quitPending = true;
  plat::user::g_quitCode = exitCode;
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
  if (!msg) return FALSE;
  if (removeMsg & ~(PM_REMOVE | PM_NOYIELD)) {
    plat::LogFailure("PeekMessageA", "options 0x%x are not supported", removeMsg);
    return FALSE;
  }
  // Must come before the lock, since the event handlers post through PostMessageA, which takes the
  // same mutex.
  plat::PumpEvents();
  std::lock_guard<std::mutex> lock(plat::user::g_queueLock);
  auto& q = plat::user::g_queue;
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (!plat::user::Matches(*it, hwnd, filterMin, filterMax)) continue;
    *msg = *it;
    if (removeMsg & PM_REMOVE) q.erase(it);
    return TRUE;
  }
  MSG quit{};
  quit.message = WM_QUIT;
  // Reached when no queued message passed the filter, even if others remain. WM_QUIT has no
  // window, so a filter on one window holds it back, as does a range that excludes it.
  if (plat::user::g_quitPending && plat::user::Matches(quit, nullptr, filterMin, filterMax) &&
      (hwnd == nullptr || hwnd == reinterpret_cast<HWND>(-1))) {
    quit.wParam = static_cast<WPARAM>(plat::user::g_quitCode);
    quit.time = plat::NowMs();
    *msg = quit;
    // A peek without PM_REMOVE leaves the quit pending, to be reported again.
    if (removeMsg & PM_REMOVE) plat::user::g_quitPending = false;
    return TRUE;
  }
  return FALSE;
}

// Returns -1 for a null msg or unknown window, so a caller's loop must test for more than "not
// zero".
BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) return -1;
  if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !plat::user::FindWindowRecord(hwnd)) return -1;
  // Waiting with a null event leaves what arrives in SDL's queue, for the next PeekMessageA to
  // pump.
  while (!PeekMessageA(msg, hwnd, filterMin, filterMax, PM_REMOVE)) {
    // Wait for SDL's next event (or a message posted from elsewhere, seen within 10 ms).
    if (SDL_WasInit(SDL_INIT_VIDEO))
      SDL_WaitEventTimeout(nullptr, 10);
    else
      SDL_Delay(10);
  }
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  // The character a key makes without a keyboard layout: letters (by shift), digits,
  // space, return, tab, backspace and escape.
  WPARAM vk = msg->wParam;
  // Shift is read at translation time, not when the key was pressed.
  bool shift = plat::user::KeyDown(VK_SHIFT);
  // Stays 0 for keys without a character, shifted digits among them. Unshifted 'A' is 65 + 32 =
  // 97, 'a'.
  int ch = 0;
  if (vk >= 'A' && vk <= 'Z')
    ch = shift ? static_cast<int>(vk) : static_cast<int>(vk) + 32;
  else if (vk >= '0' && vk <= '9' && !shift)
    ch = static_cast<int>(vk);
  else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_TAB || vk == VK_BACK || vk == VK_ESCAPE)
    ch = static_cast<int>(vk);
  if (!ch) return FALSE;
  PostMessageA(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, ch, msg->lParam);
  return TRUE;
}

// The procedure runs without the queue lock, so it can post or peek itself. A message whose window
// has gone is dropped.
LRESULT WINAPI DispatchMessageA(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  plat::user::Window* w = plat::user::FindWindowRecord(msg->hwnd);
  if (!w) return 0;
  return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Calls the procedure at once on the caller's thread, ahead of anything queued.
LRESULT WINAPI SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  plat::user::Window* w = plat::user::FindWindowRecord(hwnd);
  if (!w) return 0;
  return w->proc(hwnd, msg, wParam, lParam);
}

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    // PostKeyMessage sets bit 29 while Alt is held. Posting WM_CLOSE instead of destroying here
    // lets the window's own procedure handle it first.
    case WM_SYSKEYDOWN:
      // Alt+F4 asks the window to close.
      if (wParam == VK_F4 && (lParam & (1 << 29))) PostMessageA(hwnd, WM_CLOSE, 0, 0);
      return 0;
    default:
      return 0;
  }
}

}  // extern "C"

namespace plat {

// Takes the same order as HandleKey: state first, then the message, which is skipped when there is
// no main window.
void JournalKey(uint8_t vk, bool down) {
  if (vk == 0) return;
  bool wasDown = user::SetKeyState(vk, down);
  if (HWND main = MainWindow()) user::PostKeyMessage(main, vk, down, wasDown);
}

}  // namespace plat
