// mmsystem.h: the multimedia timer.
#pragma once

#include "wintypes.h"
#include "mmreg.h"

typedef UINT MMRESULT;

#define TIMERR_BASE 96
#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO (TIMERR_BASE + 1)

WIN_EXTERN_C_BEGIN
// Milliseconds on the system clock (the test driver's virtual clock when it is on); wraps
// after 2^32 ms.
DWORD WINAPI timeGetTime(void);
// Requests and ends a timer resolution in milliseconds; 0 gives TIMERR_NOCANDO.
MMRESULT WINAPI timeBeginPeriod(UINT uPeriod);
MMRESULT WINAPI timeEndPeriod(UINT uPeriod);
WIN_EXTERN_C_END
