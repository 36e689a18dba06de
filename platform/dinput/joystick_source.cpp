// Joystick readings: SDL's joystick API, or the test driver's journal joystick in its place.
#include <SDL.h>

#include <algorithm>

#include "dinput/dinput_local.h"
#include "plat.h"

namespace plat::dinput {
namespace {

// Instance GUIDs carry SDL's instance id (unique for each connection) in Data1.
constexpr WORD kSdlData2 = 0x5344;  // "SD"
constexpr WORD kJournalData2 = 0x4A4E;  // "JN"
constexpr BYTE kTag[8] = {'S', 'T', 'J', 'O', 'Y', 'S', 'T', 'K'};

// The kind keeps journal and SDL identities apart even when their ids are equal.
GUID MakeInstanceGuid(WORD kind, uint32_t id) {
  GUID g{};
  g.Data1 = id;
  g.Data2 = kind;
  g.Data3 = 0x4453;
  memcpy(g.Data4, kTag, sizeof kTag);
  return g;
}

// Checks the fixed parts only. Data1 is left to the caller, which looks for that id among the
// connected joysticks.
bool IsOurs(const GUID& g, WORD kind) {
  return g.Data2 == kind && g.Data3 == 0x4453 && memcmp(g.Data4, kTag, sizeof kTag) == 0;
}

// True means that the journal replaces SDL altogether. Whether its joystick is plugged in is a
// separate matter, told by the attached field.
bool JournalActive(JournalJoystick* state) {
  return JournalJoystickState(state);
}

// Owns an open SDL joystick and its own reference on the joystick subsystem, so it stays readable
// after other users of the subsystem have released theirs.
class SdlSource final : public JoystickSource {
 public:
  explicit SdlSource(SDL_Joystick* joystick) : joystick_(joystick) { AcquireSdlJoystick(); }
  ~SdlSource() override {
    // The handle must be closed first, since giving back the last reference shuts the subsystem
    // down.
    SDL_JoystickClose(joystick_);
    ReleaseSdlJoystick();
  }
  void Read(RawJoystick* out) override {
    *out = RawJoystick{};
    // Without the update the getters would return the values of an earlier reading, and an
    // unplugged controller could still seem attached.
    SDL_JoystickUpdate();
    if (!SDL_JoystickGetAttached(joystick_)) return;
    out->attached = true;
    // The clamp also turns SDL's negative error result into 0, and keeps the loop within the eight
    // axes that are handled.
    out->axisCount = std::clamp(SDL_JoystickNumAxes(joystick_), 0, 8);
    for (int i = 0; i < out->axisCount; ++i) out->axes[i] = SDL_JoystickGetAxis(joystick_, i);
    out->buttonCount = std::clamp(SDL_JoystickNumButtons(joystick_), 0, 32);
    for (int i = 0; i < out->buttonCount; ++i)
      out->buttons[i] = SDL_JoystickGetButton(joystick_, i) ? 1 : 0;
    if (SDL_JoystickNumHats(joystick_) > 0) {
      out->hasHat = true;
      DWORD pov = HatBitsToPov(SDL_JoystickGetHat(joystick_, 0));
      // A centred hat is stored as -1, apart from hasHat, which tells whether there is a hat.
      out->hat = pov == 0xFFFFFFFFu ? -1 : static_cast<int32_t>(pov);
    }
  }

 private:
  SDL_Joystick* joystick_;
};

// Presents the journal's state as a full controller with 8 axes, 32 buttons and a hat. It holds no
// state, so a later attach in the journal makes the same object readable again.
class JournalSource final : public JoystickSource {
 public:
  void Read(RawJoystick* out) override {
    *out = RawJoystick{};
    JournalJoystick j;
    if (!JournalActive(&j) || !j.attached) return;
    out->attached = true;
    out->axisCount = 8;
    for (int i = 0; i < 8; ++i) out->axes[i] = std::clamp<int32_t>(j.axes[i], -32768, 32767);
    out->buttonCount = 32;
    for (int i = 0; i < 32; ++i) out->buttons[i] = j.buttons[i] ? 1 : 0;
    out->hasHat = true;
    // Angles are hundredths of a degree below a full turn; 36000 or a negative value counts as
    // centred.
    out->hat = (j.hat >= 0 && j.hat < 36000) ? j.hat : -1;
  }
};

bool (*g_focusQuery)(HWND) = nullptr;

}  // namespace

// SDL counts these initialisations, so each success needs one ReleaseSdlJoystick.
bool AcquireSdlJoystick() {
  // Our own cooperative level decides what an unfocused window receives; SDL must not
  // drop joystick changes on its own (it would when no window has the keyboard focus).
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
    LogFailure("DirectInput8Create", "SDL joystick subsystem: %s", SDL_GetError());
    return false;
  }
  return true;
}

void ReleaseSdlJoystick() { SDL_QuitSubSystem(SDL_INIT_JOYSTICK); }

std::vector<AttachedController> ListAttachedControllers() {
  std::vector<AttachedController> list;
  JournalJoystick j;
  if (JournalActive(&j)) {
    // An active journal with its joystick detached gives an empty list; SDL's controllers are not
    // offered instead.
    if (j.attached)
      list.push_back({MakeInstanceGuid(kJournalData2, 1), MakeInstanceGuid(kJournalData2, 0),
                      DI8DEVTYPE_JOYSTICK | (DI8DEVTYPEJOYSTICK_STANDARD << 8),
                      "Journal joystick"});
    return list;
  }
  // Takes in controllers plugged or unplugged since the last update before they are counted.
  SDL_JoystickUpdate();
  int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    // SDL answers -1 for an index that is no longer valid.
    if (id < 0) continue;
    AttachedController c;
    c.instance = MakeInstanceGuid(kSdlData2, static_cast<uint32_t>(id));
    SDL_JoystickGUID product = SDL_JoystickGetDeviceGUID(i);
    static_assert(sizeof(product.data) == sizeof(GUID));
    memcpy(&c.product, product.data, sizeof(GUID));
    // The low byte holds the device type and the next byte its subtype.
    c.devType = SDL_JoystickGetDeviceType(i) == SDL_JOYSTICK_TYPE_GAMECONTROLLER
                    ? DI8DEVTYPE_GAMEPAD | (DI8DEVTYPEGAMEPAD_STANDARD << 8)
                    : DI8DEVTYPE_JOYSTICK | (DI8DEVTYPEJOYSTICK_STANDARD << 8);
    const char* name = SDL_JoystickNameForIndex(i);
    c.name = name ? name : "Joystick";
    list.push_back(c);
  }
  return list;
}

// Returns null when the instance is unknown, gone or cannot be opened.
std::unique_ptr<JoystickSource> OpenController(const GUID& instance) {
  JournalJoystick j;
  if (JournalActive(&j)) {
    if (j.attached && instance == MakeInstanceGuid(kJournalData2, 1))
      return std::make_unique<JournalSource>();
    return nullptr;
  }
  if (!IsOurs(instance, kSdlData2)) return nullptr;
  SDL_JoystickUpdate();
  int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    // SDL's indexes shift as controllers come and go, so the lasting instance id is searched for.
    if (static_cast<uint32_t>(SDL_JoystickGetDeviceInstanceID(i)) != instance.Data1) continue;
    SDL_Joystick* joystick = SDL_JoystickOpen(i);
    if (!joystick) {
      LogFailure("CreateDevice", "SDL_JoystickOpen: %s", SDL_GetError());
      return nullptr;
    }
    return std::make_unique<SdlSource>(joystick);
  }
  return nullptr;
}

// Each half is scaled separately so that 0 meets the centre and both extremes meet the ends. For 0
// to 65535 the centre is 32767: -1 gives 32767 * 32767 / 32768 = 32766, and 1 gives 32767 + 32768
// / 32767 = 32768. The products are 64-bit because a wide range would overflow 32 bits.
LONG MapAxis(int32_t v, LONG lMin, LONG lMax) {
  v = std::clamp<int32_t>(v, -32768, 32767);
  int64_t lo = lMin, hi = lMax;
  int64_t centre = lo + (hi - lo) / 2;
  if (v < 0) return static_cast<LONG>(lo + (int64_t(v) + 32768) * (centre - lo) / 32768);
  return static_cast<LONG>(centre + int64_t(v) * (hi - centre) / 32767);
}

DWORD HatBitsToPov(uint8_t hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    // Centred, and impossible combinations such as up with down.
    default: return 0xFFFFFFFFu;
  }
}

bool WindowHasFocus(HWND hwnd) {
  if (g_focusQuery) return g_focusQuery(hwnd);
  return WindowFocused(hwnd);
}

// Null brings back the real focus test.
void SetFocusQueryForTests(bool (*query)(HWND)) { g_focusQuery = query; }

}  // namespace plat::dinput
