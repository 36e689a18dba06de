// The input journal: key and joystick changes at given frames, replayed into the key table,
// the key messages and the joystick state. The format is in docs/input-journal.md.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "plat.h"
#include "testing/testing.h"
#include "windows.h"

namespace plat {
namespace testing {
namespace {

// Turns the journal's text into events in frame order and applies them as the frame count reaches
// them. ParseJournal splits the text into words and ParseLine checks each line; Install then
// stores the sorted list and resets the replay position and joystick state. ReplayJournal moves
// that position forward: joystick lines change g_joy, clock lines set the clock rate, and keys are
// handed to JournalKey at the end. LoadInputJournal does its work once per process, and both
// ReplayJournal and JournalJoystickState call it first. The shared state is guarded by g_lock.
struct NamedKey {
  const char* name;
  int vk;
};

// KeyByName upper-cases its input before searching here, so an entry with a lower-case letter
// would not match. Several names may share one key, as ESC and ESCAPE do.
const NamedKey kNames[] = {
    {"BACK", VK_BACK},         {"BACKSPACE", VK_BACK}, {"TAB", VK_TAB},
    {"RETURN", VK_RETURN},     {"ENTER", VK_RETURN},   {"SHIFT", VK_SHIFT},
    {"CONTROL", VK_CONTROL},   {"CTRL", VK_CONTROL},   {"MENU", VK_MENU},
    {"ALT", VK_MENU},          {"PAUSE", VK_PAUSE},    {"CAPITAL", VK_CAPITAL},
    {"ESCAPE", VK_ESCAPE},     {"ESC", VK_ESCAPE},     {"SPACE", VK_SPACE},
    {"PRIOR", VK_PRIOR},       {"PAGEUP", VK_PRIOR},   {"NEXT", VK_NEXT},
    {"PAGEDOWN", VK_NEXT},     {"END", VK_END},        {"HOME", VK_HOME},
    {"LEFT", VK_LEFT},         {"UP", VK_UP},          {"RIGHT", VK_RIGHT},
    {"DOWN", VK_DOWN},         {"INSERT", VK_INSERT},  {"DELETE", VK_DELETE},
    {"LSHIFT", VK_LSHIFT},     {"RSHIFT", VK_RSHIFT},  {"LCONTROL", VK_LCONTROL},
    {"RCONTROL", VK_RCONTROL}, {"LMENU", VK_LMENU},    {"RMENU", VK_RMENU},
    {"MULTIPLY", VK_MULTIPLY}, {"ADD", VK_ADD},        {"SUBTRACT", VK_SUBTRACT},
    {"DECIMAL", VK_DECIMAL},   {"DIVIDE", VK_DIVIDE},  {"NUMLOCK", VK_NUMLOCK},
    {"SCROLL", VK_SCROLL},
};

bool Number(const std::string& s, long long lo, long long hi, long long* out) {
  // strtoll reads an empty word as 0 and leaves end at the terminator, so the test below would
  // accept it as a number.
  if (s.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would refuse a good number.
  errno = 0;
  long long v = strtoll(s.c_str(), &end, 10);
  // *end is non-zero when characters are left over, as in "12x". *out stays untouched on failure.
  if (*end || errno || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool DownUp(const std::string& s, int32_t* out) {
  if (s == "down")
    *out = 1;
  else if (s == "up")
    *out = 0;
  else
    return false;
  return true;
}

// One line's words into an event; the reason when it is malformed.
bool ParseLine(const std::vector<std::string>& w, JournalEvent* e, std::string* why) {
  long long n;
  // w[0] exists because ParseJournal skips lines without words. The lower bound refuses "-1",
  // which the unsigned cast below would turn into a huge frame number.
  if (!Number(w[0], 0, INT64_MAX, &n)) {
    *why = "'" + w[0] + "' is not a frame number";
    return false;
  }
  e->frame = static_cast<uint64_t>(n);
  if (w.size() < 2) {
    *why = "expected 'key', 'joy' or 'clock' after the frame number";
    return false;
  }
  if (w[1] == "clock") {
    if (w.size() != 4 || w[2] != "rate") {
      *why = "expected: FRAME clock rate K";
      return false;
    }
    e->kind = JournalEvent::ClockRate;
    e->index = 0;
    if (!Number(w[3], 1, kMaxClockRate, &n)) {
      *why = "clock rate must be 1 to " + std::to_string(kMaxClockRate) + " frames a frame";
      return false;
    }
    e->value = static_cast<int32_t>(n);
    return true;
  }
  if (w[1] == "key") {
    if (w.size() != 4) {
      *why = "expected: FRAME key NAME down|up";
      return false;
    }
    e->kind = JournalEvent::Key;
    e->index = KeyByName(w[2]);
    if (!e->index) {
      *why = "unknown key '" + w[2] + "'";
      return false;
    }
    if (!DownUp(w[3], &e->value)) {
      *why = "expected 'down' or 'up', not '" + w[3] + "'";
      return false;
    }
    return true;
  }
  if (w[1] != "joy") {
    *why = "expected 'key', 'joy' or 'clock', not '" + w[1] + "'";
    return false;
  }
  // Empty for a bare "3 joy", which then matches no form and gets the general usage message. A
  // known form with the wrong word count, such as "3 joy axis 1", ends there too.
  std::string what = w.size() > 2 ? w[2] : "";
  if ((what == "attach" || what == "detach") && w.size() == 3) {
    e->kind = JournalEvent::Attach;
    e->index = 0;
    e->value = what == "attach";
    return true;
  }
  if (what == "axis" && w.size() == 5) {
    e->kind = JournalEvent::Axis;
    // ReplayJournal indexes g_joy.axes with this number as it stands, so the range must stay
    // within that array. The same holds for the button number and g_joy.buttons.
    if (!Number(w[3], 0, 7, &n)) {
      *why = "axis number must be 0 to 7";
      return false;
    }
    e->index = static_cast<int>(n);
    if (!Number(w[4], -32768, 32767, &n)) {
      *why = "axis value must be -32768 to 32767";
      return false;
    }
    e->value = static_cast<int32_t>(n);
    return true;
  }
  if (what == "button" && w.size() == 5) {
    e->kind = JournalEvent::Button;
    if (!Number(w[3], 0, 31, &n)) {
      *why = "button number must be 0 to 31";
      return false;
    }
    e->index = static_cast<int>(n);
    if (!DownUp(w[4], &e->value)) {
      *why = "expected 'down' or 'up', not '" + w[4] + "'";
      return false;
    }
    return true;
  }
  if (what == "hat" && w.size() == 4) {
    e->kind = JournalEvent::Hat;
    e->index = 0;
    // -1 lies outside the angles 0 to 35999, so a centred hat differs from one at angle 0.
    if (w[3] == "centre" || w[3] == "center") {
      e->value = -1;
      return true;
    }
    if (!Number(w[3], 0, 35999, &n)) {
      *why = "hat must be 'centre' or 0 to 35999 (hundredths of a degree)";
      return false;
    }
    e->value = static_cast<int32_t>(n);
    return true;
  }
  *why =
      "expected: FRAME joy axis N VALUE | joy button N down|up | joy hat centre|ANGLE | "
      "joy attach|detach";
  return false;
}

std::mutex g_lock;
std::vector<JournalEvent> g_events;  // in frame order
size_t g_next = 0;                   // the first line not yet replayed
bool g_mentionsJoystick = false;
bool g_mentionsClock = false;
JournalJoystick g_joy;

// The caller holds g_lock. List, position, joystick and flags are replaced together, so nothing of
// an earlier journal survives.
void Install(std::vector<JournalEvent> events) {
  // Replay stops at the first event of a later frame, so the list must be sorted. The sort is
  // stable to keep file order within a frame: "5 key A down" then "5 key A up" must remain a tap.
  std::stable_sort(events.begin(), events.end(),
                   [](const JournalEvent& a, const JournalEvent& b) { return a.frame < b.frame; });
  g_events = std::move(events);
  g_next = 0;
  g_joy = JournalJoystick{};
  g_mentionsJoystick = false;
  g_mentionsClock = false;
  for (const JournalEvent& e : g_events) {
    if (e.kind == JournalEvent::ClockRate)
      g_mentionsClock = true;
    else if (e.kind != JournalEvent::Key)
      g_mentionsJoystick = true;
  }
  // A journal that speaks of a joystick has one attached from the start, unless it says
  // otherwise.
  g_joy.attached = g_mentionsJoystick;
}

}  // namespace

int KeyByName(const std::string& raw) {
  std::string name;
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char c : raw) name += static_cast<char>(toupper(static_cast<unsigned char>(c)));
  if (name.rfind("VK_", 0) == 0) name = name.substr(3);
  // The virtual keys of letters and digits equal their ASCII codes. A lone "F" returns here,
  // before the function-key test.
  if (name.size() == 1 &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
    return name[0];
  long long n;
  // "F12" gives VK_F1 + 12 - 1. "F25" fails the range, finds no match in the table either and ends
  // as 0.
  if (name.size() >= 2 && name[0] == 'F' && Number(name.substr(1), 1, 24, &n))
    return VK_F1 + static_cast<int>(n) - 1;
  if (name.rfind("NUMPAD", 0) == 0 && Number(name.substr(6), 0, 9, &n))
    return VK_NUMPAD0 + static_cast<int>(n);
  for (const NamedKey& k : kNames)
    if (name == k.name) return k.vk;
  return 0;
}

// Events are appended to *out, and those from lines before a malformed one stay there when this
// returns false.
bool ParseJournal(const std::string& text, const std::string& fileName,
                  std::vector<JournalEvent>* out, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so messages give the line's real place
    // in the file.
    ++number;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    // >> treats a carriage return as white space, so files with CRLF line ends parse the same way.
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    JournalEvent e{};
    std::string why;
    if (!ParseLine(w, &e, &why)) {
      *error = fileName + ":" + std::to_string(number) + ": " + why;
      return false;
    }
    e.line = number;
    out->push_back(e);
  }
  return true;
}

void SetJournalForTest(std::vector<JournalEvent> events) {
  std::lock_guard<std::mutex> lock(g_lock);
  Install(std::move(events));
}

}  // namespace testing

bool LoadInputJournal() {
  // A static local is initialised once, even with several threads calling, so the file is read a
  // single time and a failure is returned again on later calls.
  static const bool ok = [] {
    const std::string& file = Driver().inputJournal;
    if (file.empty()) return true;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      fprintf(stderr, "[platform] STARGLADE_INPUT: %s: %s\n", file.c_str(), strerror(errno));
      return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<testing::JournalEvent> events;
    std::string error;
    if (!testing::ParseJournal(text.str(), file, &events, &error)) {
      fprintf(stderr, "[platform] input journal %s\n", error.c_str());
      return false;
    }
    std::lock_guard<std::mutex> lock(testing::g_lock);
    // Must come before the clock test, because Install is what sets g_mentionsClock.
    testing::Install(std::move(events));
    // Only the virtual clock can be made to run faster than the frames.
    if (testing::g_mentionsClock && !Driver().virtualClock) {
      fprintf(stderr, "[platform] input journal %s: clock lines need STARGLADE_CLOCK=virtual\n",
              file.c_str());
      return false;
    }
    return true;
  }();
  return ok;
}

void ReplayJournal() {
  LoadInputJournal();
  uint64_t frame = FrameCount();
  std::vector<testing::JournalEvent> keys;
  {
    std::lock_guard<std::mutex> lock(testing::g_lock);
    using testing::JournalEvent;
    auto& events = testing::g_events;
    // With <= rather than ==, events of frames that passed without a replay are still applied. A
    // second call in the same frame finds nothing new.
    while (testing::g_next < events.size() && events[testing::g_next].frame <= frame) {
      const JournalEvent& e = events[testing::g_next++];
      switch (e.kind) {
        case JournalEvent::Key:
          // Keys keep their order among themselves but go out after the joystick and clock lines
          // of the same call, wherever they stand in the journal.
          keys.push_back(e);
          break;
        case JournalEvent::Axis:
          testing::g_joy.axes[e.index] = e.value;
          break;
        case JournalEvent::Button:
          testing::g_joy.buttons[e.index] = static_cast<uint8_t>(e.value);
          break;
        case JournalEvent::Hat:
          testing::g_joy.hat = e.value;
          break;
        case JournalEvent::Attach:
          testing::g_joy.attached = e.value != 0;
          break;
        case JournalEvent::ClockRate:
          // Runs with g_lock held, and std::mutex is not recursive, so this call must not lead
          // back to a function here that takes the lock.
          SetVirtualClockRate(static_cast<uint32_t>(e.value));
          break;
      }
    }
  }
  // Outside the lock: the key messages go through the window's queue.
  for (const testing::JournalEvent& e : keys)
    JournalKey(static_cast<uint8_t>(e.index), e.value != 0);
}

bool JournalJoystickState(JournalJoystick* out) {
  LoadInputJournal();
  std::lock_guard<std::mutex> lock(testing::g_lock);
  // The flag covers the whole journal, so this succeeds even before the first joystick line is
  // due. A detached joystick also returns true, with attached false.
  if (!testing::g_mentionsJoystick) return false;
  // out may be null when the caller only asks whether the journal drives a joystick.
  if (out) *out = testing::g_joy;
  return true;
}

}  // namespace plat
