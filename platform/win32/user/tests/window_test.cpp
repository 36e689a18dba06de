// Windows and the message queue on a real (offscreen) SDL window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "plat.h"
#include "windows.h"

namespace {

// What a window procedure was called with, without the window: messages of several Recorder
// windows end up mixed in g_seen. A pointer in lParam may be dead by the time a test looks.
struct Seen {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> g_seen;
// The exit code Recorder posts. SetUp does not reset it, so a test that changes it must put 9
// back.
int g_quitOnDestroy = 9;
CREATESTRUCTA g_create;  // what the last WM_CREATE carried (valid only during the call)

// Logs the message before acting on it, so g_seen keeps the order of arrival even when handling
// one message sends another. Destroying a Recorder window leaves a WM_QUIT behind, which somebody
// has to drain.
LRESULT CALLBACK Recorder(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  g_seen.push_back({msg, wParam, lParam});
  // The structure lives on the stack of CreateWindowExA, hence the copy. Its string pointers still
  // belong to the caller.
  if (msg == WM_CREATE) g_create = *reinterpret_cast<CREATESTRUCTA*>(lParam);
  if (msg == WM_DESTROY) {
    PostQuitMessage(g_quitOnDestroy);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK RefuseCreate(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // -1 makes CreateWindowExA destroy the window again and return null. No quit message is posted
  // here, unlike in Recorder.
  return msg == WM_CREATE ? -1 : DefWindowProcA(hwnd, msg, wParam, lParam);
}

const DWORD kGameStyle = WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

class WindowTest : public ::testing::Test {
 protected:
  // Runs once for the suite, because registering a class name a second time fails.
  static void SetUpTestSuite() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Recorder;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    // Windows takes a system colour plus 1 as a brush, so that colour 0 does not look like a null
    // brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "Recorder";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    // RegisterClassExA has copied the structure, so it can be changed and used for the next class.
    wc.lpfnWndProc = RefuseCreate;
    wc.lpszClassName = "Refuser";
    ASSERT_NE(RegisterClassExA(&wc), 0);
  }
  void SetUp() override {
    g_seen.clear();
    hwnd_ = CreateWindowExA(0, "Recorder", "test", kGameStyle, CW_USEDEFAULT, 0, 320, 240, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr);
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    // Takes what creating and showing the window queued. With the log cleared afterwards, a test
    // sees just the messages it causes itself.
    Drain();
    g_seen.clear();
  }
  void TearDown() override {
    // A test may have destroyed the window already. The drain after it takes the WM_QUIT that
    // Recorder posted, which would otherwise reach the next test.
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    Drain();
  }
  // Takes and dispatches everything queued; returns the messages taken (WM_QUIT included).
  std::vector<MSG> Drain() {
    std::vector<MSG> taken;
    MSG m;
    // Peeking returns TRUE for WM_QUIT too, so the loop runs on until the queue is empty instead
    // of stopping there.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      taken.push_back(m);
      // Queues a WM_CHAR for a key press that gives a character; a later turn of this loop takes
      // it.
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    return taken;
  }
  // Feeds a key change into SDL's event queue, so the test covers the whole way from SDL event to
  // window message. Nothing reaches the window until Drain runs.
  void PushKey(SDL_Scancode sc, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    // The id ties the event to the window under test, so hwnd_ must still be alive.
    e.key.windowID = SDL_GetWindowID(plat::SdlWindow(hwnd_));
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  std::vector<Seen> KeyMessages() {
    std::vector<Seen> keys;
    for (const Seen& s : g_seen)
      if (s.msg >= WM_KEYFIRST && s.msg <= WM_KEYLAST) keys.push_back(s);
    return keys;
  }
  HWND hwnd_ = nullptr;
};

TEST_F(WindowTest, EscapeReachesTheProcedureAsKeyMessagesAndTheKeyTable) {
  PushKey(SDL_SCANCODE_ESCAPE, true);
  Drain();
  PushKey(SDL_SCANCODE_ESCAPE, true, true);  // auto-repeat
  Drain();
  // The top bit means down now, the low bit pressed since the last call. Reading clears the low
  // bit, so the second call gives 0x8000. The cast is needed because the return type is signed.
  EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(VK_ESCAPE)), 0x8001);  // down, pressed
  EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(VK_ESCAPE)), 0x8000);  // still down
  PushKey(SDL_SCANCODE_ESCAPE, false);
  Drain();
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
  auto keys = KeyMessages();
  ASSERT_EQ(keys.size(), 5u);  // down, its WM_CHAR (TranslateMessage), repeat, WM_CHAR, up
  EXPECT_EQ(keys[0].msg, WM_KEYDOWN);
  EXPECT_EQ(keys[0].wParam, VK_ESCAPE);
  EXPECT_EQ(keys[0].lParam, 0x00010001);  // repeat 1, scan code 1
  EXPECT_EQ(keys[1].msg, WM_CHAR);
  EXPECT_EQ(keys[1].wParam, 0x1Bu);
  EXPECT_EQ(keys[2].msg, WM_KEYDOWN);
  EXPECT_EQ(keys[2].lParam, 0x40010001);  // previous state: down
  // The release has previous-state and transition bits.
  EXPECT_EQ(keys.back().msg, WM_KEYUP);
  // Bit 31 marks the release and bit 30 that the key was down before: 0xC0000000 plus scan code 1
  // and repeat count 1.
  EXPECT_EQ(static_cast<uint32_t>(keys.back().lParam), 0xC0010001u);
}

TEST_F(WindowTest, KeyTableBitsAndCombinedModifiers) {
  // Pressed and released between two polls: only the low bit.
  PushKey(SDL_SCANCODE_SPACE, true);
  // Both events are queued before the drain, so no poll ever sees the key down.
  PushKey(SDL_SCANCODE_SPACE, false);
  Drain();
  EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 1);
  EXPECT_EQ(GetAsyncKeyState(VK_SPACE), 0);

  g_seen.clear();
  // Right shift: the message names VK_SHIFT; the table knows both keys.
  PushKey(SDL_SCANCODE_RSHIFT, true);
  PushKey(SDL_SCANCODE_RIGHT, true);
  Drain();
  EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(VK_SHIFT)), 0x8001);
  EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(VK_RSHIFT)), 0x8001);
  EXPECT_EQ(GetAsyncKeyState(VK_LSHIFT), 0);
  EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(VK_RIGHT)), 0x8001);
  auto keys = KeyMessages();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].wParam, VK_SHIFT);
  // 0x36 is the scan code of the right shift key. With wParam being VK_SHIFT for both sides, it is
  // what tells them apart.
  EXPECT_EQ(keys[0].lParam, 0x00360001);
  EXPECT_EQ(keys[1].wParam, VK_RIGHT);
  // Bit 24 flags an extended key: 0x0100 and scan code 0x4D make the upper word 0x014D.
  EXPECT_EQ(keys[1].lParam, 0x014D0001);  // extended key
  PushKey(SDL_SCANCODE_RSHIFT, false);
  PushKey(SDL_SCANCODE_RIGHT, false);
  Drain();
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_EQ(GetAsyncKeyState(0), 0);
  // Key codes fill one byte, so 256 is just past the table and must read as not pressed, without
  // wrapping round to another key.
  EXPECT_EQ(GetAsyncKeyState(256), 0);
}

TEST_F(WindowTest, LettersDigitsAndFunctionKeys) {
  const struct {
    SDL_Scancode sc;
    int vk;
    // Scan code with 0x100 added for extended keys, so Up is 0x148.
    unsigned scan;
  } cases[] = {{SDL_SCANCODE_A, 'A', 0x1E},
               {SDL_SCANCODE_Z, 'Z', 0x2C},
               {SDL_SCANCODE_0, '0', 0x0B},
               {SDL_SCANCODE_1, '1', 0x02},
               {SDL_SCANCODE_F1, VK_F1, 0x3B},
               {SDL_SCANCODE_F12, VK_F12, 0x58},
               {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C},
               {SDL_SCANCODE_TAB, VK_TAB, 0x0F},
               {SDL_SCANCODE_UP, VK_UP, 0x148},
               {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D}};
  for (const auto& c : cases) {
    g_seen.clear();
    PushKey(c.sc, true);
    Drain();
    EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(c.vk)), 0x8001) << c.vk;
    PushKey(c.sc, false);
    Drain();
    ASSERT_FALSE(KeyMessages().empty());
    // The press comes first; a WM_CHAR and the release may follow it.
    Seen down = KeyMessages().front();
    EXPECT_EQ(down.msg, WM_KEYDOWN);
    EXPECT_EQ(down.wParam, static_cast<WPARAM>(c.vk));
    // The mask keeps the eight scan code bits and the extended flag above them: 0x01480001 gives
    // 0x148.
    EXPECT_EQ((down.lParam >> 16) & 0x1FF, static_cast<LPARAM>(c.scan)) << c.vk;
  }
}

TEST_F(WindowTest, CloseButtonGivesCloseThenDestroyAndTheQuitCode) {
  PostMessageA(hwnd_, WM_USER + 1, 0, 0);  // queued before the close
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = SDL_GetWindowID(plat::SdlWindow(hwnd_));
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  std::vector<MSG> taken = Drain();
  ASSERT_GE(taken.size(), 3u);
  EXPECT_EQ(taken[0].message, WM_USER + 1u);
  EXPECT_EQ(taken[1].message, WM_CLOSE);
  EXPECT_EQ(taken.back().message, WM_QUIT);
  EXPECT_EQ(taken.back().wParam, 9u);
  EXPECT_EQ(taken.back().hwnd, nullptr);
  // WM_CLOSE went to DefWindowProcA, which destroyed the window: WM_DESTROY, WM_NCDESTROY.
  std::vector<UINT> order;
  for (const Seen& s : g_seen) order.push_back(s.msg);
  // WM_DESTROY and WM_NCDESTROY are calls made by DestroyWindow, not queued messages, so they show
  // up here and not in taken.
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(IsWindow(hwnd_));
  EXPECT_EQ(plat::MainWindow(), nullptr);
  // The old handle is just compared with the live windows and not followed, so asking about it
  // gives null.
  EXPECT_EQ(plat::SdlWindow(hwnd_), nullptr);
}

TEST_F(WindowTest, QuitWaitsForTheQueueAndPeekCanLeaveMessages) {
  // Called first, yet WM_QUIT must come out last, after the posted messages.
  PostQuitMessage(5);
  PostMessageA(hwnd_, WM_USER, 1, 2);
  PostMessageA(nullptr, WM_APP, 3, 4);  // a thread message
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER);
  // The handle -1 asks for thread messages, so the WM_USER at the head of the queue is passed over
  // and stays.
  ASSERT_TRUE(PeekMessageA(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_APP);  // only messages without a window
  // Equal bounds pick a single message, here from behind WM_USER.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_APP, WM_APP, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER);
  EXPECT_EQ(m.hwnd, hwnd_);
  EXPECT_EQ(m.lParam, 2);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  // The peek above left WM_QUIT in place. This call takes it, and the next peek finds nothing.
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0) == FALSE);  // WM_QUIT ends a GetMessage loop
  EXPECT_EQ(m.wParam, 5u);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, ClientAreaIsExactlyTheSizeAsked) {
  const SIZE sizes[] = {{640, 480}, {800, 600}, {321, 123}};
  for (SIZE s : sizes) {
    RECT r{0, 0, s.cx, s.cy};
    // The rectangle comes back unchanged, as there is no frame to add. The program's usual sum of
    // right minus left thus gives 640 for 640.
    ASSERT_TRUE(AdjustWindowRect(&r, WS_CAPTION | kGameStyle, FALSE));
    HWND w = CreateWindowExA(0, "Recorder", "size", kGameStyle, CW_USEDEFAULT, 0, r.right - r.left,
                             r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    int width = 0, height = 0;
    SDL_GetWindowSize(plat::SdlWindow(w), &width, &height);
    EXPECT_EQ(width, s.cx);
    EXPECT_EQ(height, s.cy);
    RECT client;
    ASSERT_TRUE(GetClientRect(w, &client));
    EXPECT_EQ(client.right, s.cx);
    EXPECT_EQ(client.bottom, s.cy);
    EXPECT_TRUE(SDL_GetWindowFlags(plat::SdlWindow(w)) & SDL_WINDOW_RESIZABLE);  // maximise box
    DestroyWindow(w);
  }
  // Takes the quit request that the destroyed windows left.
  Drain();
  // With neither a maximise box nor a sizing border in the style, the window must have a fixed
  // size.
  HWND fixed = CreateWindowExA(0, "Recorder", "", WS_SYSMENU, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(fixed, nullptr);
  EXPECT_FALSE(SDL_GetWindowFlags(plat::SdlWindow(fixed)) & SDL_WINDOW_RESIZABLE);
  DestroyWindow(fixed);
}

TEST_F(WindowTest, CreationSendsCreateWithItsParameters) {
  // Caption "ゲーム - Version 0.00" in code page 932.
  const char caption[] = "\x83\x51\x81\x5B\x83\x80 - Version 0.00";
  int param = 0;
  g_seen.clear();
  HWND w = CreateWindowExA(0, "recorder", caption, kGameStyle, CW_USEDEFAULT, 0, 200, 100, nullptr,
                           nullptr, nullptr, &param);
  ASSERT_NE(w, nullptr);  // class names ignore case
  ASSERT_FALSE(g_seen.empty());
  // WM_CREATE is sent from inside CreateWindowExA, so it is logged without any drain.
  EXPECT_EQ(g_seen[0].msg, WM_CREATE);
  EXPECT_EQ(g_create.lpCreateParams, &param);
  EXPECT_EQ(g_create.cx, 200);
  EXPECT_EQ(g_create.cy, 100);
  EXPECT_EQ(g_create.style, static_cast<LONG>(kGameStyle));
  EXPECT_STREQ(SDL_GetWindowTitle(plat::SdlWindow(w)), "ゲーム - Version 0.00");
  EXPECT_FALSE(SDL_GetWindowFlags(plat::SdlWindow(w)) & SDL_WINDOW_SHOWN);  // until ShowWindow
  EXPECT_FALSE(ShowWindow(w, SW_SHOW));                                     // was hidden
  EXPECT_TRUE(SDL_GetWindowFlags(plat::SdlWindow(w)) & SDL_WINDOW_SHOWN);
  EXPECT_TRUE(UpdateWindow(w));
  // The first window stays the main one; both are found by class name.
  EXPECT_EQ(plat::MainWindow(), hwnd_);
  EXPECT_NE(plat::FindLocalWindowByClass("RECORDER"), nullptr);
  // The whole name has to match; a prefix is not enough.
  EXPECT_EQ(plat::FindLocalWindowByClass("Recorde"), nullptr);
  EXPECT_TRUE(plat::WindowFocused(w));  // headless: always
  plat::RaiseLocalWindow(w);
  // On another thread the call just stores the request. The join makes sure it is stored before
  // the peek below, which pumps events on the window thread and carries it out.
  std::thread([&] { plat::RaiseLocalWindow(w); }).join();  // handed to the window thread
  MSG m;
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_FALSE(DestroyWindow(w));
}

TEST_F(WindowTest, RefusedCreationAndUnknownClasses) {
  EXPECT_EQ(CreateWindowExA(0, "Refuser", "", kGameStyle, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                            nullptr),
            nullptr);
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", kGameStyle, 0, 0, 10, 10, nullptr, nullptr,
                            nullptr, nullptr),
            nullptr);
  // WS_VSCROLL is not among the known styles, and a style outside them fails the call.
  EXPECT_EQ(CreateWindowExA(0, "Recorder", "", WS_VSCROLL, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                            nullptr),
            nullptr);  // refused loudly, not ignored
  WNDCLASSEXA again{};
  again.cbSize = sizeof again;
  // Differs from the registered name in case alone, which counts as the same class.
  again.lpfnWndProc = Recorder;
  again.lpszClassName = "RECORDER";
  EXPECT_EQ(RegisterClassExA(&again), 0);  // already registered
  EXPECT_FALSE(AdjustWindowRect(nullptr, kGameStyle, FALSE));
  // The refused window was created behind hwnd_ and removed again, so the main window has not
  // changed.
  EXPECT_EQ(plat::MainWindow(), hwnd_);
}

}  // namespace

namespace {

TEST_F(WindowTest, SdlQuitAsksTheMainWindowToClose) {
  SDL_Event e{};
  // This event names no window, so the close request goes to the main one, which is hwnd_ here.
  e.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  // Recorder reads the code while WM_DESTROY is handled, that is, during the drain. It is put back
  // before the assertions, because a failing one leaves the test at once.
  g_quitOnDestroy = 4;
  std::vector<MSG> taken = Drain();
  g_quitOnDestroy = 9;
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].message, WM_CLOSE);
  EXPECT_EQ(taken[0].hwnd, hwnd_);
  EXPECT_EQ(taken[1].message, WM_QUIT);
  EXPECT_EQ(taken[1].wParam, 4u);
  EXPECT_FALSE(IsWindow(hwnd_));
}

TEST_F(WindowTest, TheWindowTakesTheDevicesGlContextAndKeepsItAfterDestroy) {
  SDL_GLContext gl = SDL_GL_CreateContext(plat::SdlWindow(hwnd_));
  ASSERT_NE(gl, nullptr) << SDL_GetError();
  // (Double buffering is asked for too, but the offscreen driver's surfaces have one buffer.)
  int major = 0, minor = 0, profile = 0, depth = 0, stencil = 0;
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
  SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
  // 3.3 becomes 33. A driver may give a newer version or deeper buffers than asked, so these are
  // lower bounds.
  EXPECT_GE(major * 10 + minor, 33);
  EXPECT_EQ(profile, SDL_GL_CONTEXT_PROFILE_CORE);
  EXPECT_GE(depth, 24);
  EXPECT_GE(stencil, 8);
  // The device may outlive its window, as on Windows: the SDL window stays usable for the
  // context until the context lets go of it.
  SDL_Window* sdl = plat::SdlWindow(hwnd_);
  // The SDL pointer has to be fetched before this, as SdlWindow gives null afterwards. The context
  // is still current on the SDL window, so DestroyWindow keeps that window in g_retired.
  ASSERT_TRUE(DestroyWindow(hwnd_));
  EXPECT_EQ(SDL_GL_MakeCurrent(sdl, gl), 0) << SDL_GetError();
  EXPECT_EQ(SDL_GL_GetCurrentWindow(), sdl);
  // Unbinding the context is what frees the SDL window to go: the sweep spares just the current GL
  // window.
  SDL_GL_MakeCurrent(sdl, nullptr);
  SDL_GL_DeleteContext(gl);
  Drain();  // now the SDL window goes
}

}  // namespace

namespace {

TEST_F(WindowTest, ResizingTellsTheWindowItsClientSize) {
  SDL_SetWindowSize(plat::SdlWindow(hwnd_), 500, 300);
  Drain();
  auto size =
      std::find_if(g_seen.begin(), g_seen.end(), [](const Seen& s) { return s.msg == WM_SIZE; });
  ASSERT_NE(size, g_seen.end());
  EXPECT_EQ(size->wParam, static_cast<WPARAM>(SIZE_RESTORED));
  // WM_SIZE packs the client size into lParam, the width in the low word and the height in the
  // high word.
  EXPECT_EQ(LOWORD(size->lParam), 500);
  EXPECT_EQ(HIWORD(size->lParam), 300);
}

}  // namespace
