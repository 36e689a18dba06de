// What the modules of the platform library give each other. Game and library code never
// includes this: it sees only the Windows-shaped headers under platform/include.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;
struct HWND__;

namespace plat {

// ---------------------------------------------------------------- text and paths (crt/)
// The game's text is code page 932; the host speaks UTF-8. A character the code page cannot
// spell, and a byte that is not UTF-8, travels as an escape of two user-defined characters
// (docs/encoding.md), so host text -> CP932 -> host gives back the same bytes.
std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);
// A host path (a folder name, any bytes) as the game sees it: Utf8ToCp932, with a '\' inside
// a host name escaped as well, so that HostPath gives back exactly the host path.
std::string GamePathFromHost(std::string_view host);
// One character: a single byte, or lead << 8 | trail. Returns 0 for a code with no mapping.
char32_t Cp932CharToUnicode(uint16_t code);
// True when b starts a two-byte character in code page 932.
bool IsCp932LeadByte(uint8_t b);
// A path as the game names it (CP932, '\' or '/' separators, any case) turned into the host
// path to open: decoded first, then '\' -> '/', then each component that does not exist
// as spelled is looked up case-insensitively. Relative paths stay relative to the current
// directory; absolute ones (the game builds them from GetCurrentDirectoryA) stay absolute.
std::string HostPath(const char* gamePath);
// fopen with the game's meaning: HostPath, and text mode (no 'b') reads CRLF as LF.
FILE* OpenGameFile(const char* gamePath, const char* mode);

// ---------------------------------------------------------------- test driver (testing/)
struct DriverConfig {
  bool virtualClock = false;        // STARGLADE_CLOCK=virtual
  uint64_t quitAfterFrames = 0;     // STARGLADE_FRAMES=N (0: never)
  std::string inputJournal;         // STARGLADE_INPUT
  std::string shotDir;              // STARGLADE_SHOTS
  std::vector<uint64_t> shotFrames; // STARGLADE_SHOT_FRAMES
  uint64_t shotEvery = 0;           // STARGLADE_SHOT_EVERY
  std::string audioOut;             // STARGLADE_AUDIO_OUT
  bool logBoxes = false;            // STARGLADE_BOXES=log
  std::string swapLog;              // STARGLADE_SWAP_LOG
};
// Read once from the environment, on first use.
const DriverConfig& Driver();

// The clock behind timeGetTime and Sleep. Real: monotonic milliseconds. Virtual: starts at a
// fixed value and moves only by Sleep and by each presented frame.
uint32_t NowMs();
// Microseconds on the same clock (for the mixer and for pacing).
uint64_t NowUs();
// Real clock only: sleeps until NowUs() reaches dueUs, on an absolute deadline of the
// monotonic clock (a wake-up or an interruption does not move it); returns at once when
// dueUs has passed. The wake-up is as late as the scheduler makes it.
void SleepUntilRealUs(uint64_t dueUs);
// Virtual clock only: advance by us microseconds, calling every clock listener. Thread-safe.
void AdvanceVirtualClock(uint64_t us);
// Called (on the advancing thread) after the virtual clock moved to nowUs.
using ClockListener = void (*)(void* user, uint64_t nowUs);
void AddClockListener(ClockListener fn, void* user);
void RemoveClockListener(ClockListener fn, void* user);

// Frames. The device calls PresentFrame once per Present, after drawing and with the
// back buffer still readable: it returns true when this frame is to be saved, and then the
// device calls SaveFrame with the pixels. FrameDone then counts the frame, paces it (real
// clock: 60 a second; virtual: advances the clock by one 60th of a second), replays the
// journal's lines for the new frame and posts WM_QUIT after the last frame asked for.
bool WantFrameShot();
void SaveFrameShot(int width, int height, const uint8_t* rgbaTopDown);
// STARGLADE_SHOTS without a list of frames: the last frame shown is saved when the device
// goes (at the game's end), unless a frame was saved already (ShootNextFrame). True while
// that is so; the device then keeps a copy of each frame it shows.
bool WantLastFrameShot();
// Saves `frame`'s picture when WantLastFrameShot() still holds.
void SaveLastFrameShot(uint64_t frame, int width, int height, const uint8_t* rgbaTopDown);
// The device's way to save the frame it keeps, run by EndFrameShots (the program's main,
// after WinMain) when the device was not released before.
void SetLastFrameSaver(void (*saver)());
void EndFrameShots();
void FrameDone();
// Real clock: holds a finished frame until its due time, so that the swap right after it
// shows the frame on the pacer's schedule; the FrameDone that follows does not wait again.
// Virtual clock: returns at once.
void AwaitFrameDue();
uint64_t FrameCount();
// Virtual clock only: from the next Present on, each Present advances the clock by `rate`
// frame periods, one period at a time (1 is normal). The journal's "clock rate" lines set it.
void SetVirtualClockRate(uint32_t rate);
// For test programs that drive a game from inside (an autopilot that reads the game's
// state): called on the presenting thread at the end of each FrameDone, after the journal's
// lines of the new frame, with the frame count. Null removes it.
using FrameObserver = void (*)(uint64_t frame);
void SetFrameObserver(FrameObserver fn);
// The next Present is saved too (when STARGLADE_SHOTS names a folder).
void ShootNextFrame();

// The input journal (STARGLADE_INPUT), read once. The platform's main calls this before the
// game starts: false, after one stderr line naming the file and the line, when the journal
// cannot be read or has a malformed line. (testing/)
bool LoadInputJournal();
// Applies the journal's lines due by the current frame count (keys and joystick). Called
// by FrameDone and by PumpEvents. (testing/)
void ReplayJournal();

// The joystick as the input journal sets it (read by dinput/ on each poll).
struct JournalJoystick {
  bool attached = false;
  int32_t axes[8] = {};      // SDL range, -32768..32767, 0 at rest
  uint8_t buttons[32] = {};  // 1 pressed
  int32_t hat = -1;          // -1 centred, else hundredths of degrees (0..35999)
};
// False when the journal never mentions a joystick.
bool JournalJoystickState(JournalJoystick* out);

// ---------------------------------------------------------------- window (win32/)
// The SDL window behind a window handle (null when the handle is not a live window).
SDL_Window* SdlWindow(HWND__* hwnd);
// The game's top-level window: the first window created and not yet destroyed.
HWND__* MainWindow();
// Moves SDL's pending events into the message queue and the key table. Called by
// PeekMessage and by anything else that needs fresh input (the joystick's poll).
void PumpEvents();
// A window of this process by class name (CP932, compared as Windows does: ignoring ASCII
// case); null when there is none. Used by the single-instance rule's request handler.
HWND__* FindLocalWindowByClass(const char* cp932ClassName);
// Shows, restores and raises a window of this process (SetForegroundWindow's local half).
void RaiseLocalWindow(HWND__* hwnd);
// A key change replayed from the input journal: the key table behind GetAsyncKeyState and
// the key message to the main window, as if the key had been pressed or released.
void JournalKey(uint8_t vk, bool down);
// True while the window has the keyboard focus (always true when headless).
bool WindowFocused(HWND__* hwnd);
// True when no real display can show a window (offscreen or dummy video driver).
bool Headless();

// Message boxes shown so far (with STARGLADE_BOXES=log or without a display), in order.
struct BoxRecord {
  std::string caption;  // UTF-8
  std::string text;     // UTF-8
  unsigned count = 1;   // consecutive repeats collapsed
};
std::vector<BoxRecord> BoxLog();
void ClearBoxLog();

// ---------------------------------------------------------------- diagnostics
// One line on stderr for a failed call: "[platform] call: reason".
void LogFailure(const char* call, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

}  // namespace plat
