// The key table behind GetAsyncKeyState, and SDL keys as Windows virtual keys.
#include <SDL.h>

#include <atomic>

#include "user.h"

namespace plat::user {
namespace {

// Bit 0: down. Bit 1: pressed since the last GetAsyncKeyState call for the key.
std::atomic<uint8_t> g_keys[256];

struct ScanMap {
  SDL_Scancode sdl;
  uint8_t vk;
  uint16_t scan;  // set 1; 0x100 marks an extended key
};

// Keys whose virtual key follows from where they sit, not from the layout's character.
constexpr ScanMap kKeys[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E},
    {SDL_SCANCODE_TAB, VK_TAB, 0x0F},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0x56},
    {SDL_SCANCODE_INTERNATIONAL1, VK_OEM_102, 0x73},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x137},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x152},
    {SDL_SCANCODE_HOME, VK_HOME, 0x147},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x149},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0x153},
    {SDL_SCANCODE_END, VK_END, 0x14F},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x151},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x14D},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x14B},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0x150},
    {SDL_SCANCODE_UP, VK_UP, 0x148},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x145},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x135},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x11C},
    {SDL_SCANCODE_KP_1, VK_NUMPAD1, 0x4F},
    {SDL_SCANCODE_KP_2, VK_NUMPAD2, 0x50},
    {SDL_SCANCODE_KP_3, VK_NUMPAD3, 0x51},
    {SDL_SCANCODE_KP_4, VK_NUMPAD4, 0x4B},
    {SDL_SCANCODE_KP_5, VK_NUMPAD5, 0x4C},
    {SDL_SCANCODE_KP_6, VK_NUMPAD6, 0x4D},
    {SDL_SCANCODE_KP_7, VK_NUMPAD7, 0x47},
    {SDL_SCANCODE_KP_8, VK_NUMPAD8, 0x48},
    {SDL_SCANCODE_KP_9, VK_NUMPAD9, 0x49},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0x15D},
    {SDL_SCANCODE_LCTRL, VK_LCONTROL, 0x1D},
    {SDL_SCANCODE_LSHIFT, VK_LSHIFT, 0x2A},
    {SDL_SCANCODE_LALT, VK_LMENU, 0x38},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0x15B},
    {SDL_SCANCODE_RCTRL, VK_RCONTROL, 0x11D},
    {SDL_SCANCODE_RSHIFT, VK_RSHIFT, 0x36},
    {SDL_SCANCODE_RALT, VK_RMENU, 0x138},
    {SDL_SCANCODE_RGUI, VK_RWIN, 0x15C},
    {SDL_SCANCODE_LANG1, VK_KANA, 0x72},
    {SDL_SCANCODE_LANG2, VK_KANJI, 0x71},
    {SDL_SCANCODE_INTERNATIONAL4, VK_CONVERT, 0x79},
    {SDL_SCANCODE_INTERNATIONAL5, VK_NONCONVERT, 0x7B},
};

// Set-1 scan codes of the letter and digit rows, by position.
constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
constexpr uint8_t kFunctionScan[12] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40,
                                       0x41, 0x42, 0x43, 0x44, 0x57, 0x58};

// The combined key a left/right key also sets, or 0.
uint8_t CombinedKey(uint8_t vk) {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
      return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
      return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
      return VK_MENU;
    default:
      return 0;
  }
}

}  // namespace

uint8_t VirtualKeyFor(const SDL_Keysym& key) {
  SDL_Scancode sc = key.scancode;
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return static_cast<uint8_t>('A' + (sc - SDL_SCANCODE_A));
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
    return static_cast<uint8_t>('1' + (sc - SDL_SCANCODE_1));
  if (sc == SDL_SCANCODE_0) return '0';
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
    return static_cast<uint8_t>(VK_F1 + (sc - SDL_SCANCODE_F1));
  if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24)
    return static_cast<uint8_t>(VK_F13 + (sc - SDL_SCANCODE_F13));
  for (const ScanMap& m : kKeys)
    if (m.sdl == sc) return m.vk;
  return 0;
}

unsigned ScanCodeFor(uint8_t vk) {
  if (vk >= 'A' && vk <= 'Z') return kLetterScan[vk - 'A'];
  if (vk >= '1' && vk <= '9') return 0x02 + (vk - '1');
  if (vk == '0') return 0x0B;
  if (vk >= VK_F1 && vk <= VK_F12) return kFunctionScan[vk - VK_F1];
  switch (vk) {  // the combined keys report their left-hand key
    case VK_SHIFT:
      return 0x2A;
    case VK_CONTROL:
      return 0x1D;
    case VK_MENU:
      return 0x38;
    default:
      break;
  }
  for (const ScanMap& m : kKeys)
    if (m.vk == vk) return m.scan;
  return 0;
}

namespace {

// Sets or clears the down bit; a press also sets the pressed bit. Returns the old state.
// (GetAsyncKeyState may clear the pressed bit from another thread meanwhile.)
uint8_t Update(uint8_t vk, bool down) {
  uint8_t before = g_keys[vk].load();
  uint8_t after;
  do {
    after = down ? static_cast<uint8_t>(before | 1 | ((before & 1) ? 0 : 2))
                 : static_cast<uint8_t>(before & 2);
  } while (!g_keys[vk].compare_exchange_weak(before, after));
  return before;
}

}  // namespace

bool SetKeyState(uint8_t vk, bool down) {
  uint8_t before = Update(vk, down);
  if (uint8_t both = CombinedKey(vk)) {
    uint8_t left = vk == VK_LSHIFT || vk == VK_LCONTROL || vk == VK_LMENU ? vk : vk - 1;
    Update(both, (g_keys[left] & 1) || (g_keys[left + 1] & 1));
  }
  return before & 1;
}

bool KeyDown(uint8_t vk) { return g_keys[vk] & 1; }

void PostKeyMessage(HWND hwnd, uint8_t vk, bool down, bool wasDown) {
  // Messages name the combined key; GetAsyncKeyState knows both.
  uint8_t msgKey = CombinedKey(vk) ? CombinedKey(vk) : vk;
  unsigned scan = ScanCodeFor(vk);
  bool alt = KeyDown(VK_MENU);
  // Keys while Alt is held, Alt itself and F10 are system keys.
  bool sys = alt || msgKey == VK_MENU || vk == VK_F10;
  if (!down && msgKey == VK_MENU) sys = true;
  UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  // lParam: repeat count 1, scan code in bits 16-23, extended key bit 24, context (Alt
  // held) bit 29, previous state bit 30, transition bit 31.
  uint32_t lp = 1u | ((scan & 0xFF) << 16) | ((scan & 0x100) ? 1u << 24 : 0u);
  if (alt && msgKey != VK_MENU) lp |= 1u << 29;
  if (wasDown || !down) lp |= 1u << 30;
  if (!down) lp |= 1u << 31;
  PostMessageA(hwnd, msg, msgKey, static_cast<LPARAM>(static_cast<int32_t>(lp)));
}

}  // namespace plat::user

extern "C" SHORT WINAPI GetAsyncKeyState(int vKey) {
  if (vKey <= 0 || vKey > 255) return 0;
  uint8_t k = plat::user::g_keys[vKey].fetch_and(1);
  return static_cast<SHORT>(((k & 1) ? 0x8000 : 0) | ((k & 2) ? 1 : 0));
}
