// mmsystem.h
#pragma once

#include "wintypes.h"
#include "mmreg.h"
