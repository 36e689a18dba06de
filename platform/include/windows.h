// windows.h: the Win32 surface the game and its libraries are written against.
// Our own declarations, from the public documentation, in fixed-width types.
#pragma once

#include "wintypes.h"
#include "winbase.h"
#include "winuser.h"
#include "wingdi.h"
