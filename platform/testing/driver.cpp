// The test driver's switches, read once from the environment.
#include <cstdlib>
#include <cstring>
#include <string>

#include "plat.h"

namespace plat {
namespace {

// Builds one DriverConfig from environment variables: the first Driver() call runs Read, and later
// calls return that same object, so variables must be set before then.
std::string Env(const char* name) {
  const char* v = getenv(name);
  return v ? v : "";
}

uint64_t ParseCount(const char* name, const std::string& v) {
  if (v.empty()) return 0;
  char* end = nullptr;
  unsigned long long n = strtoull(v.c_str(), &end, 10);
  // Trailing characters void the whole value: "12x" stops at the x and gives 0, not 12.
  if (*end != '\0') {
    fprintf(stderr, "[platform] %s: '%s' is not a whole number; ignored\n", name, v.c_str());
    return 0;
  }
  return n;
}

DriverConfig Read() {
  DriverConfig c;
  std::string clock = Env("STARGLADE_CLOCK");
  c.virtualClock = clock == "virtual";
  if (!clock.empty() && !c.virtualClock)
    fprintf(stderr, "[platform] STARGLADE_CLOCK: '%s' is not 'virtual'; the real clock runs\n",
            clock.c_str());
  c.quitAfterFrames = ParseCount("STARGLADE_FRAMES", Env("STARGLADE_FRAMES"));
  c.inputJournal = Env("STARGLADE_INPUT");
  c.shotDir = Env("STARGLADE_SHOTS");
  std::string frames = Env("STARGLADE_SHOT_FRAMES");
  size_t pos = 0;
  while (pos < frames.size()) {
    size_t comma = frames.find(',', pos);
    // The last item has no comma, so the string's end closes it: "5,,9" yields "5", an empty item
    // that is skipped, and "9".
    if (comma == std::string::npos) comma = frames.size();
    std::string item = frames.substr(pos, comma - pos);
    // An unparsable item is stored as 0, which matches no frame because presented frames count
    // from 1.
    if (!item.empty()) c.shotFrames.push_back(ParseCount("STARGLADE_SHOT_FRAMES", item));
    pos = comma + 1;
  }
  c.shotEvery = ParseCount("STARGLADE_SHOT_EVERY", Env("STARGLADE_SHOT_EVERY"));
  c.audioOut = Env("STARGLADE_AUDIO_OUT");
  c.swapLog = Env("STARGLADE_SWAP_LOG");
  c.logBoxes = Env("STARGLADE_BOXES") == "log";
  return c;
}

}  // namespace

const DriverConfig& Driver() {
  static const DriverConfig config = Read();
  return config;
}

}  // namespace plat
