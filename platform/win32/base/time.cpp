// The multimedia timer on the platform clock (virtual under the test driver).
#include "mmsystem.h"
#include "plat.h"

WIN_EXTERN_C_BEGIN

DWORD WINAPI timeGetTime(void) { return plat::NowMs(); }

// The platform clock always has millisecond resolution; a period is accepted and has
// nothing further to change.
MMRESULT WINAPI timeBeginPeriod(UINT uPeriod) {
  if (uPeriod == 0) {
    plat::LogFailure("timeBeginPeriod", "period 0");
    return TIMERR_NOCANDO;
  }
  return TIMERR_NOERROR;
}

MMRESULT WINAPI timeEndPeriod(UINT uPeriod) {
  if (uPeriod == 0) {
    plat::LogFailure("timeEndPeriod", "period 0");
    return TIMERR_NOCANDO;
  }
  return TIMERR_NOERROR;
}

WIN_EXTERN_C_END
