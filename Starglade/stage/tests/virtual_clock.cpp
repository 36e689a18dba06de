// The stage tests run under the test driver's virtual clock: time moves only when a test
// moves it. Set before the platform first reads its configuration.
#include <cstdlib>

namespace {
const int kVirtualClock = (setenv("STARGLADE_CLOCK", "virtual", 1), 0);
}  // namespace
